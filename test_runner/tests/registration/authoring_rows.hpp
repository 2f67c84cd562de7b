// The row type of the table that authoring_elsewhere.cpp defines.
#pragma once

#include <string>
#include <vector>

struct NamedRow {
    std::string name;
    int value;
};

extern const std::vector<NamedRow> ROWS_OF_ANOTHER_FILE;
