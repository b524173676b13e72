#pragma once

#include <gtest/gtest.h>

#include <string>

namespace merkbox::testing {

// Names each case of a parameterised suite by its `name` field, so that the test list reads
// plainly and a case can be run on its own.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

}  // namespace merkbox::testing
