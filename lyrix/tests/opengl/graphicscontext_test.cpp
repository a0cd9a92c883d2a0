// The graphics context over library contexts on Mesa: ids, make-current and assistant per
// surface, the first frame's set-up and the surface size; the OpenGL 4 assistant's slots.

#include "gltest_fixture.h"

#include "graphics/lyr_viewport.h"
#include "opengl/lyr_graphicscontext.h"
#include "opengl/lyr_grassistantgl4.h"
#include "opengl/lyr_openglfbo.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using LYR::GraphicsContext;
using lyr_test::GLTest;
using lyr_test::OffscreenArea;

// Ids are filled from the lowest gap: with 0, 1 and 2 taken, destroying b frees 1, which d gets,
// and e then goes on to 3.
TEST(GraphicsContextIds, TheSmallestFreeIdIsTaken)
{
    lyr_test::AdoptedThread thread;
    auto a = std::make_unique<GraphicsContext>();
    auto b = std::make_unique<GraphicsContext>();
    auto c = std::make_unique<GraphicsContext>();
    EXPECT_EQ(a->GetContextId(), 0u);
    EXPECT_EQ(b->GetContextId(), 1u);
    EXPECT_EQ(c->GetContextId(), 2u);
    b.reset();
    GraphicsContext d;
    EXPECT_EQ(d.GetContextId(), 1u);
    GraphicsContext e;
    EXPECT_EQ(e.GetContextId(), 3u);
}

// The set holds the ids of contexts that are alive. Every thread adds its id after construction
// and takes it out before destruction, so an id that is already there belongs to two live contexts
// at once.
TEST(GraphicsContextIds, ThreadsNeverShareAnId)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::atomic<bool> clash{false};
    std::mutex liveMutex;
    std::set<unsigned> live;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            lyr_test::AdoptedThread adopted;
            for (int i = 0; i < kRounds; ++i) {
                GraphicsContext context;
                {
                    // Held just for the insertion, so that contexts on different threads can be
                    // constructed and destroyed at the same time, which is what the test is after.
                    std::lock_guard<std::mutex> lock(liveMutex);
                    if (!live.insert(context.GetContextId()).second)
                        clash = true;
                }
                // Declared after context and so released before it is destroyed. The id must leave
                // the set before the destructor gives it back; otherwise a thread that rightly
                // reuses the id would be counted as a clash.
                std::lock_guard<std::mutex> lock(liveMutex);
                live.erase(context.GetContextId());
            }
        });
    }
    // The threads use clash, liveMutex and live by reference, so they must end before the result
    // is read and these locals go away.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(clash);
    GraphicsContext after;
    EXPECT_EQ(after.GetContextId(), 0u); // every id came back
}

// A library context that counts the make-current and done-current calls it gets.
class CountingContext : public LYR::OpenGLContext
{
public:
    bool MakeCurrent(LYR::RenderingArea* surface) override
    {
        // Counted before the base class is called, so an attempt that fails counts as well.
        ++m_makes;
        return OpenGLContext::MakeCurrent(surface);
    }
    void DoneCurrent() override
    {
        ++m_dones;
        OpenGLContext::DoneCurrent();
    }
    int m_makes = 0;
    int m_dones = 0;
};

// Pairs one counting context with a graphics context that draws through it. Tests that switch the
// context themselves call m_gl.OpenGLContext::MakeCurrent() by its qualified name, which bypasses
// the override, so the counters show just the calls made by GraphicsContext.
class GraphicsContextTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        m_gl.SetFormat(lyr_test::lyr_CompatibilityFormat());
        ASSERT_TRUE(m_gl.Create());
        m_graphics.SetOpenGLContext(&m_gl);
    }
    void TearDown() override
    {
        // Some tests end with the context already released, so it is let go only if it is still
        // current.
        if (LYR::OpenGLContextInterface::GetCurrentContext() == &m_gl)
            m_gl.OpenGLContext::DoneCurrent();
    }

    // Members are destroyed in reverse order: m_graphics goes before the context it points to, and
    // the context before the surfaces it was current on.
    OffscreenArea m_a{64, 64};
    OffscreenArea m_b{64, 64};
    CountingContext m_gl;
    GraphicsContext m_graphics;
};

// The context is already current on m_a, so BeginDrawing() has nothing to switch, and EndDrawing()
// must leave it current with either flag. Both counters therefore stay at 0.
TEST_F(GraphicsContextTest, TheContextsOwnSurfaceIsNotMadeCurrentAgain)
{
    ASSERT_TRUE(m_gl.OpenGLContext::MakeCurrent(&m_a));
    ASSERT_TRUE(m_graphics.BeginDrawing(&m_a));
    m_graphics.EndDrawing(false);
    ASSERT_TRUE(m_graphics.BeginDrawing(&m_a));
    m_graphics.EndDrawing(true);
    EXPECT_EQ(m_gl.m_makes, 0);
    EXPECT_EQ(m_gl.m_dones, 0);
    EXPECT_EQ(LYR::OpenGLContextInterface::GetCurrentContext(), &m_gl);
}

TEST_F(GraphicsContextTest, AnotherSurfaceIsMadeCurrentAndReleasedWithItsOwnAssistant)
{
    ASSERT_TRUE(m_gl.OpenGLContext::MakeCurrent(&m_a));
    ASSERT_TRUE(m_graphics.BeginDrawing(&m_a));
    // Kept to show later that m_a gets the same assistant back after a frame on m_b.
    LYR::GrAssistantInterface* first = m_graphics.GetAssistant();
    ASSERT_NE(first, nullptr);
    // Dithering is on by default in OpenGL, so finding it off proves that the first frame's set-up
    // ran.
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
    m_graphics.EndDrawing(false);

    ASSERT_TRUE(m_graphics.BeginDrawing(&m_b));
    EXPECT_EQ(m_gl.m_makes, 1);
    LYR::GrAssistantInterface* second = m_graphics.GetAssistant();
    EXPECT_NE(second, first);
    glEnable(GL_DITHER); // dithering is switched off once per surface, not per frame
    m_graphics.EndDrawing(true);
    EXPECT_EQ(m_gl.m_dones, 1);
    EXPECT_EQ(LYR::OpenGLContextInterface::GetCurrentContext(), nullptr);

    // The frame on m_b ended with nothing current, so m_a now has to be made current by the
    // graphics context too. That brings m_makes to 2, and the end of this frame brings m_dones to
    // 2.
    ASSERT_TRUE(m_graphics.BeginDrawing(&m_a));
    EXPECT_EQ(m_gl.m_makes, 2);
    EXPECT_EQ(m_graphics.GetAssistant(), first);
    // Enable flags belong to the GL context and not to the surface, so the value set during the
    // frame on m_b is still there. Running the set-up for m_a a second time would have cleared it.
    EXPECT_TRUE(glIsEnabled(GL_DITHER));
    m_graphics.EndDrawing(false);
    EXPECT_EQ(m_gl.m_dones, 2);
}

TEST_F(GraphicsContextTest, TheFirstFrameSetsUpTheViewportAndTheSizeWaitsUntilItIsKnown)
{
    LYR::Viewport* viewport = m_graphics.GetViewport();
    int emitted = 0;
    LYR::Object::Connect(viewport, &LYR::Viewport::ViewportSizeModified, viewport,
                         [&](const LYR::Size&) { ++emitted; });
    ASSERT_TRUE(m_graphics.BeginDrawing(&m_a));
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.0f);
    EXPECT_FLOAT_EQ(clear[1], 180.0f / 255.0f);
    EXPECT_FLOAT_EQ(clear[2], 1.0f);
    EXPECT_FLOAT_EQ(clear[3], 1.0f);
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // No size yet: nothing is applied (not -1 x -1).
    GLint rect[4] = {};
    glGetIntegerv(GL_VIEWPORT, rect);
    EXPECT_GE(rect[2], 0);
    // glViewport() answers a negative size with GL_INVALID_VALUE and leaves the rectangle alone,
    // so it is this check, rather than the one on the width, that reveals an unset size being
    // passed on.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(viewport->GetViewportSize(), LYR::Size(0, 0));
    EXPECT_EQ(emitted, 0);
    m_graphics.EndDrawing(false);

    // From here a real size is known: the next frame must apply it to GL and to the viewport
    // object, with one signal for the change.
    m_graphics.SetSurfaceSize(LYR::Size(40, 30));
    ASSERT_TRUE(m_graphics.BeginDrawing(&m_a));
    glGetIntegerv(GL_VIEWPORT, rect);
    EXPECT_THAT(rect, ::testing::ElementsAre(0, 0, 40, 30));
    EXPECT_EQ(viewport->GetViewportSize(), LYR::Size(40, 30));
    EXPECT_EQ(emitted, 1);
    m_graphics.EndDrawing(false);
    ASSERT_TRUE(m_graphics.BeginDrawing(&m_a)); // the same size: no second signal
    EXPECT_EQ(emitted, 1);
    m_graphics.EndDrawing(false);
}

// The message starts with the expression that failed, so each prefix tells which check fired. The
// second call passes a valid surface, which leaves the unset context as the one cause.
TEST_F(GraphicsContextTest, ANullContextOrSurfaceFailsItsCheck)
{
    GraphicsContext empty;
    EXPECT_THAT(lyr_test::lyr_AssertionMessage([&] { empty.SetOpenGLContext(nullptr); }),
                ::testing::StartsWith("pContext"));
    EXPECT_THAT(lyr_test::lyr_AssertionMessage([&] { (void)empty.BeginDrawing(&m_a); }),
                ::testing::StartsWith("m_glContext"));
    EXPECT_THAT(lyr_test::lyr_AssertionMessage([&] { (void)m_graphics.BeginDrawing(nullptr); }),
                ::testing::StartsWith("pRenderingArea"));
}

TEST_F(GraphicsContextTest, AnOpenGLESContextHasNoAssistant)
{
    LYR::OpenGLContext es;
    es.SetFormat(lyr_test::lyr_ESFormat());
    ASSERT_TRUE(es.Create());
    GraphicsContext graphics;
    graphics.SetOpenGLContext(&es);
    // The expected text is that of an assertion on the constant 0, meaning a branch that must not
    // be reached, and not a named condition.
    EXPECT_THAT(lyr_test::lyr_AssertionMessage([&] { (void)graphics.BeginDrawing(&m_a); }),
                ::testing::StartsWith("0"));
    // TearDown() looks after m_gl alone, so this local context is released by hand.
    es.DoneCurrent();
}

// Leaves a frame open on m_a, so the context stays current and the assistant can be called
// directly. No test here ends the frame; the base class's TearDown() releases the context.
class AssistantTest : public GraphicsContextTest
{
protected:
    void SetUp() override
    {
        GraphicsContextTest::SetUp();
        ASSERT_TRUE(m_graphics.BeginDrawing(&m_a));
        m_assistant = m_graphics.GetAssistant();
        m_f = lyr_test::lyr_CurrentFunctions();
    }

    LYR::GrAssistantInterface* m_assistant = nullptr;
    LYR::OpenGLFunctionListInterface* m_f = nullptr;
};

TEST_F(AssistantTest, FeatureCodes)
{
    // The loop runs past both ends of the known codes: 0 to 2 and 5 to 9 are supported, while -1,
    // 3, 4 and 10 to 12 are not.
    for (int code = -1; code <= 12; ++code) {
        const bool expected = (code >= 0 && code <= 2) || (code >= 5 && code <= 9);
        EXPECT_EQ(m_assistant->IsFeatureSupported(code), expected) << code;
    }
}

TEST_F(AssistantTest, DrawBuffersNamesColourAttachmentsAndStopsAtSixteen)
{
    const unsigned fbo = m_assistant->CreateFramebuffer();
    ASSERT_NE(fbo, 0u);
    // Colour attachments are valid draw buffers just for a framebuffer object, not for the default
    // framebuffer, so one has to be bound first.
    m_assistant->BindDrawFramebuffer(fbo);
    EXPECT_EQ(m_assistant->GetDrawFramebuffer(), fbo);
    const int three[] = {0, 1, 2};
    m_assistant->DrawBuffers(3, three);
    for (int i = 0; i < 3; ++i) {
        GLint buffer = 0;
        m_f->glGetIntegerv(GL_DRAW_BUFFER0 + i, &buffer);
        EXPECT_EQ(buffer, GL_COLOR_ATTACHMENT0 + i);
    }
    // One more than the limit. Every index is 0, a valid attachment, so the count alone can cause
    // the exception.
    std::vector<int> seventeen(17, 0);
    try {
        m_assistant->DrawBuffers(17, seventeen.data());
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid array<T, N> subscript");
    }
    m_assistant->BindDrawFramebuffer(0);
    m_assistant->DeleteFramebuffer(fbo);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(AssistantTest, SwitchesAndQueries)
{
    m_assistant->SetMultisample(false);
    EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE));
    m_assistant->SetSeamlessCubeMap(true);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS));
    // The argument is an index added to GL_CLIP_DISTANCE0, so 2 must switch GL_CLIP_DISTANCE2.
    m_assistant->EnableClipPlane(2);
    EXPECT_TRUE(glIsEnabled(GL_CLIP_DISTANCE2));
    m_assistant->DisableClipPlane(2);
    EXPECT_FALSE(glIsEnabled(GL_CLIP_DISTANCE2));
    m_assistant->EnablePrimitiveRestart(0xFFFF);
    EXPECT_TRUE(glIsEnabled(GL_PRIMITIVE_RESTART));
    GLint restart = 0;
    glGetIntegerv(GL_PRIMITIVE_RESTART_INDEX, &restart);
    EXPECT_EQ(restart, 0xFFFF);
    // With program point size off, the second argument becomes the fixed point size.
    m_assistant->SetProgramPointSize(false, 3.0f);
    GLfloat size = 0;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_FLOAT_EQ(size, 3.0f);
    // OpenGL guarantees at least 8 clip distances, so this holds on any conforming driver.
    EXPECT_GE(m_assistant->GetMaxClipDistances(), 8);
    m_assistant->NoOperation(1, 2, 3);
    EXPECT_THAT(lyr_test::lyr_AssertionMessage([&] { m_assistant->UnsupportedOperation(1, 2); }),
                ::testing::StartsWith("0"));
    EXPECT_THAT(lyr_test::lyr_AssertionMessage([&] { m_assistant->Initialize(&m_gl, nullptr); }),
                ::testing::StartsWith("ok"));

    GLuint rb = 0;
    m_f->glGenRenderbuffers(1, &rb);
    m_f->glBindRenderbuffer(GL_RENDERBUFFER, rb);
    m_f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 12, 7);
    // Sizes cannot be -1, so outputs left unwritten would fail. Width and height differ, so
    // swapping them would fail too.
    int w = -1;
    int h = -1;
    m_assistant->GetRenderbufferSize(rb, w, h);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 7);
    m_f->glDeleteRenderbuffers(1, &rb);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Draws a single instance whose colour comes from an attribute that advances per instance. With
// divisor 1, the element read is the instance number plus the base instance: base 0 reads the
// black entry and base 1 the red one. If the base were dropped, both draws would be black.
TEST_F(AssistantTest, AnInstancedDrawHonoursTheBaseInstance)
{
    const char* vertex = "#version 330\n"
                         "layout(location = 0) in vec2 position;\n"
                         "layout(location = 1) in vec4 colour;\n"
                         "out vec4 v_colour;\n"
                         "void main() { gl_Position = vec4(position, 0.0, 1.0); v_colour = colour; }\n";
    const char* fragment = "#version 330\n"
                           "in vec4 v_colour;\n"
                           "out vec4 result;\n"
                           "void main() { result = v_colour; }\n";
    auto compile = [&](GLenum type, const char* source) {
        const GLuint shader = m_f->glCreateShader(type);
        m_f->glShaderSource(shader, 1, &source, nullptr);
        m_f->glCompileShader(shader);
        return shader;
    };
    const GLuint program = m_f->glCreateProgram();
    m_f->glAttachShader(program, compile(GL_VERTEX_SHADER, vertex));
    m_f->glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment));
    m_f->glLinkProgram(program);
    // A shader that failed to compile makes the link fail as well, so this one status covers all
    // three steps.
    GLint linked = 0;
    m_f->glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);
    m_assistant->UseProgram(program);

    // The corners are (-1,-1), (3,-1) and (-1,3). The long edge runs along x + y = 2 and so passes
    // through (1,1), which puts the whole clip square inside one triangle.
    const GLfloat positions[] = {-1, -1, 3, -1, -1, 3}; // covers the whole surface
    const GLfloat colours[] = {0, 0, 0, 1, 1, 0, 0, 1}; // instance 0 black, instance 1 red
    const GLuint indices[] = {0, 1, 2};
    GLuint buffers[3] = {};
    m_f->glGenBuffers(3, buffers);
    m_f->glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    m_f->glBufferData(GL_ARRAY_BUFFER, sizeof positions, positions, GL_STATIC_DRAW);
    // The call records the buffer bound to GL_ARRAY_BUFFER at this moment, so each bind must come
    // before its own pointer call. Binding the colours afterwards does not disturb attribute 0.
    m_f->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    m_f->glEnableVertexAttribArray(0);
    m_f->glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    m_f->glBufferData(GL_ARRAY_BUFFER, sizeof colours, colours, GL_STATIC_DRAW);
    m_f->glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    m_f->glEnableVertexAttribArray(1);
    m_assistant->VertexAttribDivisor(1, 1);
    m_f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
    m_f->glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);

    // Drawn off screen: the test surfaces' own buffers are not drawn into.
    LYR::OpenGLFramebufferObject target(64, 64, 0, false, false);
    target.Bind();
    glViewport(0, 0, 64, 64);
    // Clears to blue before each draw, so a draw that produces nothing reads as 0, 0, 255 and
    // matches neither expected colour.
    const auto centre = [&](unsigned baseInstance) {
        // The first frame's set-up turned depth testing on; with it off, no stored depth can
        // reject the triangle.
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The null pointer is a byte offset of 0 into the bound element buffer. The last three
        // arguments are one instance, base vertex 0 and the base instance under test.
        m_assistant->DrawElementsInstancedBaseVertex(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr, 1, 0, baseInstance);
        unsigned char pixel[4] = {};
        // Reads the middle of the 64 by 64 target. All three vertices carry the same colour, so
        // interpolation changes nothing and the bytes can be compared exactly.
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return std::vector<int>{pixel[0], pixel[1], pixel[2]};
    };
    EXPECT_EQ(centre(0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(centre(1), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    target.Release();

    // The divisor and the enabled arrays are vertex array state that would outlast the buffers, so
    // they are reset before the buffers are deleted.
    m_assistant->VertexAttribDivisor(1, 0);
    m_f->glDisableVertexAttribArray(0);
    m_f->glDisableVertexAttribArray(1);
    m_f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_f->glDeleteBuffers(3, buffers);
    m_assistant->UseProgram(0);
    m_f->glDeleteProgram(program);
}

} // namespace
