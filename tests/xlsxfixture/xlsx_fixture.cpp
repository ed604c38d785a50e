// Writes one XLSX workbook with libxlsxwriter from a JSON description read on
// standard input, for the tests and benchmarks that read workbooks:
//   {"path": "...", "inlineStrings": false,
//    "sheets": [[["Titre", null, 1500], ...], ...],
//    "rich": [{"sheet": 0, "row": 0, "col": 0, "runs": [{"text": "Le ", "bold": true}, ...]}]}
// A cell is a text, a number or null (left empty). It runs in a process of its
// own because libxlsxwriter's minizip and QuaZip export the same zip functions,
// and whichever library is loaded first takes the other's calls.
#include <nlohmann/json.hpp>
#include <xlsxwriter.h>

#include <iostream>
#include <string>
#include <vector>

int main() {
    nlohmann::json request;
    try {
        request = nlohmann::json::parse(std::cin);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 2;
    }
    lxw_workbook_options options{};
    options.constant_memory = request.value("inlineStrings", false) ? LXW_TRUE : LXW_FALSE;
    const std::string path = request.at("path").get<std::string>();
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    if (!workbook)
        return 1;
    std::vector<lxw_worksheet*> sheets;
    for (const auto& rows : request.at("sheets")) {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
        sheets.push_back(sheet);
        lxw_row_t r = 0;
        for (const auto& row : rows) {
            lxw_col_t c = 0;
            for (const auto& cell : row) {
                if (cell.is_string())
                    worksheet_write_string(sheet, r, c, cell.get_ref<const std::string&>().c_str(), nullptr);
                else if (cell.is_number())
                    worksheet_write_number(sheet, r, c, cell.get<double>(), nullptr);
                ++c;
            }
            ++r;
        }
    }
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    for (const auto& rich : request.value("rich", nlohmann::json::array())) {
        std::vector<std::string> texts;
        for (const auto& run : rich.at("runs"))
            texts.push_back(run.at("text").get<std::string>());
        std::vector<lxw_rich_string_tuple> tuples;
        size_t i = 0;
        for (const auto& run : rich.at("runs"))
            tuples.push_back({run.value("bold", false) ? bold : nullptr, texts[i++].data()});
        std::vector<lxw_rich_string_tuple*> pointers;
        for (auto& t : tuples)
            pointers.push_back(&t);
        pointers.push_back(nullptr);
        worksheet_write_rich_string(sheets.at(rich.at("sheet").get<size_t>()),
                                    rich.at("row").get<lxw_row_t>(), rich.at("col").get<lxw_col_t>(),
                                    pointers.data(), nullptr);
    }
    return workbook_close(workbook) == LXW_NO_ERROR ? 0 : 1;
}
