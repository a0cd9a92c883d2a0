// The library's application goes before the process's statics and exit handlers do; one
// environment serves every case of the program that links this file.
#include "gl_fixture.h"

#include <gtest/gtest.h>

namespace {

class LyrixEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { core_gltest::LyrixApplication().reset(); }
};

const auto* const kLyrixEnvironment = ::testing::AddGlobalTestEnvironment(new LyrixEnvironment);

} // namespace
