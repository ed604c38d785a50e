#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korivano {

class SqliteStatement;

// A few top-level members read straight out of a stored record's text, with
// the values the database's json_extract gives them: nothing (absent or null),
// a text, an integer (true and false are 1 and 0) or a real. Long lists are
// read this way without asking the database to parse every record once per
// member.
//
// Anything out of the ordinary (an object or a list as one of the values, a
// member named with escapes or given twice, a \u escape of a surrogate or of
// NUL, text that is not UTF-8, a number the database could read otherwise,
// malformed JSON) makes read() return false: the caller then asks the
// database for that record (fromColumns), which also refuses what it cannot
// read.
class StoredFields {
public:
    enum class Kind { Null, Text, Integer, Real };
    struct Value {
        Kind kind = Kind::Null;
        std::string text;  // Text: the decoded UTF-8
        double number = 0; // Integer and Real
    };

    explicit StoredFields(std::vector<std::string> names);

    bool read(std::string_view record);
    // The values from columns first, first + 1, … of a row the database gave.
    void fromColumns(const SqliteStatement& st, int first);
    // The values another database gave, one per name.
    void assign(const std::vector<Value>& values) { m_values = values; }

    const Value& operator[](size_t index) const { return m_values[index]; }
    size_t size() const { return m_values.size(); }

private:
    bool value(Value& out);
    bool text(std::string& out);
    bool number(Value& out);
    bool numberText(std::string_view& token);
    bool skipValue(int depth);
    bool skipText();
    void skipBlanks();
    bool take(char c);
    bool literal(std::string_view word);

    std::vector<std::string> m_names;
    std::vector<Value> m_values;
    std::vector<bool> m_seen;
    const char* m_p = nullptr;
    const char* m_end = nullptr;
};

} // namespace korivano
