// Counting and taking apart separator-delimited text.
#pragma once

#include <cstdint>
#include <string>

int32_t countFields(std::string& text, const std::string& separator); // trims text
std::string fieldAt(const std::string& text, int32_t n, const std::string& separator);
