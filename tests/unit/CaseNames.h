// A parameterised case named after its table row: the letters and digits of
// the row's name, as test names allow.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

struct NameOfRow {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        std::string name;
        for (const char* c = info.param.name; *c != '\0'; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    }
};
