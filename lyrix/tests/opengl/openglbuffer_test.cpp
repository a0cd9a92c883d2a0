// Buffer objects on a compatibility context, and mapping on OpenGL ES 3.2 through the helper.

#include "gltest_fixture.h"

#include "opengl/lyr_openglbuffer.h"
#include "opengl/lyr_openglextrafunctionlist.h"

#include <cstring>
#include <functional>

namespace {

using LYR::OpenGLBuffer;
using lyr_test::GLTest;

// Drives buffer handles against real contexts and checks the result twice, through the handle and
// by asking OpenGL itself. Most cases are rows of a table, each a function given a fresh handle
// under one current compatibility context; the tests after it choose their own contexts, because
// there the current context is what matters. Inside a case the order is create, bind, then
// allocate or map, since storage and mapping act on the bound buffer. Copied handles refer to one
// buffer object, which goes with the last of them.
class BufferTest : public GLTest
{};

// Asks about whatever is bound to GL_ARRAY_BUFFER, so the caller must have bound its buffer first.
// With nothing bound the query raises an OpenGL error and the 0 set here is returned.
GLint lyr_BoundUsage()
{
    GLint usage = 0;
    lyr_test::lyr_CurrentFunctions()->glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    return usage;
}

struct BufferCase {
    const char* m_name;
    std::function<void(OpenGLBuffer&)> m_check;
};

TEST_F(BufferTest, EdgeCases)
{
    const BufferCase cases[] = {
        {"a new handle has nothing",
         [](OpenGLBuffer& b) {
             EXPECT_FALSE(b.IsCreated());
             EXPECT_EQ(b.GetBufferId(), 0u);
             // The size is -1 and not 0 without a buffer, so it cannot be mistaken for a buffer of
             // zero bytes.
             EXPECT_EQ(b.GetSize(), -1);
             EXPECT_EQ(b.Map(OpenGLBuffer::ReadOnly), nullptr);
             EXPECT_FALSE(b.Unmap());
             EXPECT_FALSE(b.Bind());
         }},
        {"creating twice makes one buffer",
         [](OpenGLBuffer& b) {
             ASSERT_TRUE(b.CreateBuffer());
             // The first buffer is still alive at the second call, so generating another would
             // have to give a different name.
             const unsigned id = b.GetBufferId();
             ASSERT_TRUE(b.CreateBuffer());
             EXPECT_EQ(b.GetBufferId(), id);
             EXPECT_NE(id, 0u);
         }},
        {"allocating 64 bytes gives size 64",
         [](OpenGLBuffer& b) {
             ASSERT_TRUE(b.CreateBuffer());
             ASSERT_TRUE(b.Bind());
             const char data[64] = {1};
             b.Allocate(data, 64);
             EXPECT_EQ(b.GetSize(), 64);
             EXPECT_EQ(lyr_BoundUsage(), GL_STATIC_DRAW);
         }},
        {"the usage pattern reaches glBufferData",
         [](OpenGLBuffer& b) {
             ASSERT_TRUE(b.CreateBuffer());
             ASSERT_TRUE(b.Bind());
             // The pattern is set before Allocate because the usage travels with the storage.
             // GL_DYNAMIC_DRAW differs from the GL_STATIC_DRAW seen in the row above without any
             // pattern set, so the query can tell that it arrived.
             b.SetUsagePattern(OpenGLBuffer::DynamicDraw);
             b.Allocate(16);
             EXPECT_EQ(lyr_BoundUsage(), GL_DYNAMIC_DRAW);
         }},
        {"read-only mapping sees the data, unmap answers true",
         [](OpenGLBuffer& b) {
             ASSERT_TRUE(b.CreateBuffer());
             ASSERT_TRUE(b.Bind());
             const char text[] = "buffer";
             // sizeof counts the terminator too: six letters and a zero make 7 bytes.
             b.Allocate(text, sizeof text);
             const void* mapped = b.Map(OpenGLBuffer::ReadOnly);
             ASSERT_NE(mapped, nullptr);
             EXPECT_EQ(std::memcmp(mapped, text, sizeof text), 0);
             // Has to come before MapRange, as OpenGL refuses to map a buffer that is already
             // mapped.
             EXPECT_TRUE(b.Unmap());
             // Offset 2 and length 3 in "buffer" cover the bytes 2 to 4, which are f, f and e.
             void* range = b.MapRange(2, 3, GL_MAP_READ_BIT);
             ASSERT_NE(range, nullptr);
             EXPECT_EQ(std::memcmp(range, "ffe", 3), 0);
             EXPECT_TRUE(b.Unmap());
         }},
        {"a copy destroyed leaves the first usable; the last deletes once",
         [](OpenGLBuffer& b) {
             ASSERT_TRUE(b.CreateBuffer());
             const GLuint id = b.GetBufferId();
             {
                 // The inner scope ends the copy while b still refers to the same buffer, so only
                 // one reference may go.
                 OpenGLBuffer copy(b);
                 EXPECT_EQ(copy.GetBufferId(), id);
             }
             EXPECT_TRUE(b.Bind());
             EXPECT_TRUE(lyr_test::lyr_CurrentFunctions()->glIsBuffer(id));
             OpenGLBuffer other;
             other = b;
             b = OpenGLBuffer(); // drops one of two handles
             EXPECT_TRUE(lyr_test::lyr_CurrentFunctions()->glIsBuffer(id));
             other = OpenGLBuffer(); // the last one
             // The name is gone at once because a context of the buffer's group is current when
             // the last handle drops it.
             EXPECT_FALSE(lyr_test::lyr_CurrentFunctions()->glIsBuffer(id));
         }},
        {"assigning a handle to itself changes nothing",
         [](OpenGLBuffer& b) {
             ASSERT_TRUE(b.CreateBuffer());
             const unsigned id = b.GetBufferId();
             OpenGLBuffer& same = b;
             // This is the only handle, so an assignment that let go of the old buffer before
             // taking the new one would delete it here.
             b = same;
             EXPECT_EQ(b.GetBufferId(), id);
             EXPECT_TRUE(b.Bind());
         }},
        {"release unbinds",
         [](OpenGLBuffer& b) {
             ASSERT_TRUE(b.CreateBuffer());
             ASSERT_TRUE(b.Bind());
             b.Release();
             // No binding is ever -1, so a query that wrote nothing cannot pass for "unbound",
             // which is 0.
             GLint bound = -1;
             glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
             EXPECT_EQ(bound, 0);
             // Bound again so that the static Release, which is given a target type and no handle,
             // has something to unbind.
             ASSERT_TRUE(b.Bind());
             OpenGLBuffer::Release(OpenGLBuffer::VertexBuffer);
             glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
             EXPECT_EQ(bound, 0);
         }},
    };
    // One context serves all rows and outlives every handle made in the loop, so each handle is
    // destroyed with the context current.
    auto c = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    for (const BufferCase& row : cases) {
        SCOPED_TRACE(row.m_name);
        OpenGLBuffer buffer;
        // A failed ASSERT returns from the row's function only; the remaining rows still run, and
        // the trace above names the row that failed.
        row.m_check(buffer);
    }
}

TEST_F(BufferTest, CreationNeedsACurrentContext)
{
    OpenGLBuffer buffer;
    EXPECT_FALSE(buffer.CreateBuffer());
    EXPECT_FALSE(buffer.IsCreated());
}

TEST_F(BufferTest, ABufferBindsInItsGroupOnly)
{
    auto first = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    // The second argument puts this context into the group of the first; the next one is made
    // without it and so stands apart.
    lyr_test::ContextOnArea sharing(lyr_test::lyr_CompatibilityFormat(), first->m_context.get());
    lyr_test::ContextOnArea alone(lyr_test::lyr_CompatibilityFormat());
    OpenGLBuffer buffer;
    ASSERT_TRUE(buffer.CreateBuffer());
    ASSERT_TRUE(sharing.MakeCurrent());
    EXPECT_TRUE(buffer.Bind());
    ASSERT_TRUE(alone.MakeCurrent());
    EXPECT_FALSE(buffer.Bind());
    // The handle is declared last and so destroyed first. Making the creating context current
    // again lets the buffer be deleted under its own group.
    ASSERT_TRUE(first->MakeCurrent());
}

// OpenGL ES 3.2 over EGL: glMapBuffer does not exist there; ranges map through the helper.
TEST_F(BufferTest, MappingOnOpenGLES32GoesThroughTheHelper)
{
    auto c = MakeCurrentContext(lyr_test::lyr_ESFormat());
    ASSERT_TRUE(c->m_context->IsOpenGLES());
    OpenGLBuffer buffer;
    ASSERT_TRUE(buffer.CreateBuffer());
    ASSERT_TRUE(buffer.Bind());
    const float values[4] = {1.f, 2.f, 3.f, 4.f};
    buffer.Allocate(values, sizeof values);
    EXPECT_EQ(buffer.GetSize(), static_cast<int>(sizeof values));
    EXPECT_EQ(buffer.Map(OpenGLBuffer::ReadOnly), nullptr);
    // Offset and length are in bytes: 4 skips one float and 8 covers two, so the range holds
    // values[1] and values[2].
    const auto* mapped = static_cast<const float*>(buffer.MapRange(4, 8, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped[0], 2.f);
    EXPECT_EQ(mapped[1], 3.f);
    EXPECT_TRUE(buffer.Unmap());
    ASSERT_NE(LYR::OpenGLExtensions::gles3Helper(), nullptr);
    EXPECT_NE(LYR::OpenGLExtensions::gles3Helper()->MapBufferRange(), nullptr);
    // Destroyed before DoneCurrent, while a context of its group can still delete it.
    buffer.Destroy();
    c->m_context->DoneCurrent();
}

} // namespace
