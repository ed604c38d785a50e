#pragma once

#include <QString>

#include <vector>

namespace korivano {

// One field of a settings change, as the journal's screen shows it.
struct FieldChange {
    QString label; // the settings screen's French label, else the field's name
    QString before;
    QString after;
};

// The fields that a settings change entry changed, in the order of the
// settings screen, with their old and new value written for reading. Reads
// both the entries that keep only the changed fields and the older ones that
// kept the whole record before and after. Nothing when record is no such change.
std::vector<FieldChange> settingsChanges(const QString& table, const QString& record);

// "Label : old → new" lines, one per change.
QString settingsChangesText(const std::vector<FieldChange>& changes);

} // namespace korivano
