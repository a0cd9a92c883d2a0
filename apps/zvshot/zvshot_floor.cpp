/*
 * Turns a CAD or STL file into one timed OpenGL frame. RunFloor makes the context, reads the file
 * into distinct shapes and placed instances, meshes the shapes, then uploads and draws them,
 * noting the time after each stage. Shapes hold geometry without its placement and instances refer
 * to them by index, so a part used many times is meshed and uploaded once. Worker threads only
 * mesh; the OpenGL calls stay on the thread that called RunFloor, where the context is current.
 * The framebuffer object bound while the context is made stays bound through drawing and
 * read-back.
 */
#include "zvshot_floor.h"

#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Reader.hxx>
#include <Poly_Triangulation.hxx>
#include <RWStl.hxx>
#include <STEPControl_Reader.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shape.hxx>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>
#include <vector>

namespace zvshot {

namespace {

using FloorClock = std::chrono::steady_clock;

// Milliseconds since `from` with their fraction; the clock is steady, so a change of the system
// time cannot distort a phase.
double FloorMs(FloorClock::time_point from)
{
    return std::chrono::duration<double, std::milli>(FloorClock::now() - from).count();
}

// The kernel layer's angular deflection.
constexpr double kFloorAngularDeflection = 0.5;

// One distinct geometry, filled in stages: the reader sets `shape` or `stl`, FloorTriangulate
// appends the vertices and indices, and RunFloor makes the buffers. Six floats make one vertex,
// and indices count vertices from 0.
struct FloorShape {
    TopoDS_Shape shape;             // unlocated
    Handle(Poly_Triangulation) stl; // an STL file's triangles instead of a shape
    std::vector<float> vertices;    // position and normal, interleaved
    std::vector<unsigned> indices;
    GLuint buffers[2] = {0, 0};
};

// One placement of a shape. It keeps an index and not a pointer because the vector of shapes still
// grows, and may move its elements, while instances are collected.
struct FloorInstance {
    std::size_t shape = 0;
    std::array<double, 16> matrix{}; // column-major
};

// Lower-cases byte by byte, for the extension test only; the file is opened by its original path.
// The unsigned char parameter matters because std::tolower is undefined for negative values other
// than EOF.
std::string FloorLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// gp_Trsf counts rows and columns from 1 and has no fourth row, so that row is filled in here as 0
// 0 0 1. Element (r, c) lands at (c - 1) * 4 + (r - 1): the x translation, (1, 4), goes to m[12],
// where glMultMatrixd expects it.
std::array<double, 16> FloorMatrixOf(const gp_Trsf& t)
{
    std::array<double, 16> m{};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c)
            m[std::size_t((c - 1) * 4 + (r - 1))] = t.Value(r, c);
    m[15] = 1.0;
    return m;
}

// Leaves of the compound tree with their composed placements; shared leaves are one shape.
void FloorCollect(const TopoDS_Shape& shape, std::map<const void*, std::size_t>& index,
                  std::vector<FloorShape>& shapes, std::vector<FloorInstance>& instances)
{
    if (shape.IsNull())
        return;
    const TopAbs_ShapeEnum type = shape.ShapeType();
    if (type == TopAbs_COMPOUND || type == TopAbs_COMPSOLID) {
        // The iterator composes the compound's location into each child by default, so a leaf
        // arrives with its full placement and the recursion need not carry a matrix.
        for (TopoDS_Iterator it(shape); it.More(); it.Next())
            FloorCollect(it.Value(), index, shapes, instances);
        return;
    }
    // Loose wires, edges and vertices have no faces to mesh and are dropped; a file of nothing
    // else ends with no instances.
    if (type != TopAbs_SOLID && type != TopAbs_SHELL && type != TopAbs_FACE)
        return;
    // Copies of a part in an assembly differ in location but share one TShape, so its address
    // identifies the geometry. The address stays valid as a key because the stored shape keeps the
    // TShape alive.
    const void* key = shape.TShape().get();
    auto found = index.find(key);
    if (found == index.end()) {
        FloorShape s;
        // The placement is taken off because the instance's matrix carries it; leaving it on would
        // apply it twice. Meshing therefore happens in the part's own coordinates.
        s.shape = shape.Located(TopLoc_Location());
        s.shape.Orientation(TopAbs_FORWARD);
        found = index.emplace(key, shapes.size()).first;
        shapes.push_back(std::move(s));
    }
    FloorInstance instance;
    instance.shape = found->second;
    instance.matrix = FloorMatrixOf(shape.Location().Transformation());
    instances.push_back(instance);
}

// Appends one triangulation to the shape's arrays, moved by `trsf`. Normals are averaged within
// this call only, so vertices on an edge between two faces are stored once per face and the edge
// stays sharp in the shading.
void FloorAddTriangles(const Handle(Poly_Triangulation) & tri, const gp_Trsf& trsf, bool reversed, FloorShape& out)
{
    // The triangulation's node numbers start at 1 and start anew for each face. With 60 floats
    // already stored, base is 10, and node 1 of this face becomes index 10.
    const unsigned base = unsigned(out.vertices.size() / 6);
    const int nodes = tri->NbNodes();
    std::vector<double> normals(std::size_t(nodes) * 3, 0.0);
    std::vector<gp_Pnt> points(static_cast<std::size_t>(nodes));
    for (int i = 1; i <= nodes; ++i)
        points[std::size_t(i - 1)] = tri->Node(i).Transformed(trsf);
    for (int t = 1; t <= tri->NbTriangles(); ++t) {
        int a = 0, b = 0, c = 0;
        tri->Triangle(t).Get(a, b, c);
        // A reversed face has its outside on the other side of its surface. Swapping two corners
        // turns both the winding and the computed normal.
        if (reversed)
            std::swap(b, c);
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // large triangles weigh more in the sum at each node.
        const gp_Vec n = gp_Vec(points[std::size_t(a - 1)], points[std::size_t(b - 1)])
                             .Crossed(gp_Vec(points[std::size_t(a - 1)], points[std::size_t(c - 1)]));
        for (int k : {a, b, c}) {
            normals[std::size_t(k - 1) * 3] += n.X();
            normals[std::size_t(k - 1) * 3 + 1] += n.Y();
            normals[std::size_t(k - 1) * 3 + 2] += n.Z();
        }
        out.indices.insert(out.indices.end(),
                           {base + unsigned(a - 1), base + unsigned(b - 1), base + unsigned(c - 1)});
    }
    for (int i = 0; i < nodes; ++i) {
        const double* n = &normals[std::size_t(i) * 3];
        double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A node used by no triangle, or only by degenerate ones, has a zero sum; dividing by 1
        // keeps a zero normal instead of NaN.
        if (length <= 0.0)
            length = 1.0;
        const gp_Pnt& p = points[std::size_t(i)];
        out.vertices.insert(out.vertices.end(), {float(p.X()), float(p.Y()), float(p.Z()), float(n[0] / length),
                                                 float(n[1] / length), float(n[2] / length)});
    }
}

// Fills the vertex and index arrays of one shape. It appends, so it must run once per shape;
// RunFloor's shared counter sees to that.
void FloorTriangulate(FloorShape& s, double sag, bool parallel)
{
    if (!s.stl.IsNull()) {
        FloorAddTriangles(s.stl, gp_Trsf(), false, s);
        return;
    }
    // The constructor does the meshing and leaves the triangles in the shape's faces, where the
    // loop below finds them. Standard_False makes `sag` an absolute length, not one relative to
    // the size of the edges.
    BRepMesh_IncrementalMesh mesher(s.shape, sag, Standard_False, kFloorAngularDeflection, parallel);
    (void)mesher;
    for (TopExp_Explorer ex(s.shape, TopAbs_FACE); ex.More(); ex.Next()) {
        const TopoDS_Face& face = TopoDS::Face(ex.Current());
        TopLoc_Location location;
        const Handle(Poly_Triangulation)& tri = BRep_Tool::Triangulation(face, location);
        // A face the mesher could not triangulate is left out, and the rest of the shape is still
        // drawn.
        if (tri.IsNull() || tri->NbTriangles() == 0)
            continue;
        // Nodes are stored in the face's own frame, so the face's location inside the shape is
        // applied here; the instance's matrix comes on top when drawing.
        FloorAddTriangles(tri, location.Transformation(), face.Orientation() == TopAbs_REVERSED, s);
    }
}

// The GL entry points past OpenGL 1.1.
struct FloorGL {
    PFNGLGENBUFFERSPROC genBuffers = nullptr;
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLBUFFERDATAPROC bufferData = nullptr;
    PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;

    template <typename F>
    static bool Load(F& f, const char* name)
    {
        f = reinterpret_cast<F>(eglGetProcAddress(name));
        return f != nullptr;
    }
    // Stops at the first name that does not resolve, leaving the later pointers null, so none of
    // them may be called after a false result.
    bool LoadAll()
    {
        return Load(genBuffers, "glGenBuffers") && Load(bindBuffer, "glBindBuffer") &&
               Load(bufferData, "glBufferData") && Load(deleteBuffers, "glDeleteBuffers") &&
               Load(genFramebuffers, "glGenFramebuffers") && Load(bindFramebuffer, "glBindFramebuffer") &&
               Load(deleteFramebuffers, "glDeleteFramebuffers") && Load(genRenderbuffers, "glGenRenderbuffers") &&
               Load(bindRenderbuffer, "glBindRenderbuffer") && Load(renderbufferStorage, "glRenderbufferStorage") &&
               Load(framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
               Load(deleteRenderbuffers, "glDeleteRenderbuffers") &&
               Load(checkFramebufferStatus, "glCheckFramebufferStatus");
    }
};

// An EGL surfaceless compatibility context with an RGBA8 + depth/stencil framebuffer object.
// The display is left initialised: other code of this process may share it.
class FloorContext
{
public:
    // Each step needs the one before it: display, API, configuration, context, entry points,
    // framebuffer. On failure `error` names the step, and the destructor releases whatever had
    // been made by then.
    bool Create(int width, int height, std::string& error)
    {
        m_display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, nullptr, nullptr) ||
            !eglBindAPI(EGL_OPENGL_API)) {
            error = "no EGL surfaceless display";
            return false;
        }
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                           EGL_PBUFFER_BIT,
                                           EGL_RENDERABLE_TYPE,
                                           EGL_OPENGL_BIT,
                                           EGL_RED_SIZE,
                                           8,
                                           EGL_GREEN_SIZE,
                                           8,
                                           EGL_BLUE_SIZE,
                                           8,
                                           EGL_DEPTH_SIZE,
                                           24,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(m_display, configAttributes, &config, 1, &count) || count < 1) {
            error = "no EGL configuration for desktop OpenGL";
            return false;
        }
        // The drawing uses the matrix stack, fixed lighting and client vertex arrays, which a core
        // profile does not have, hence the compatibility profile.
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                            4,
                                            EGL_CONTEXT_MINOR_VERSION,
                                            5,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                            EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                            EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttributes);
        // Where 4.5 compatibility is refused, the driver's default context is tried; LoadAll then
        // decides whether it has what is needed.
        if (m_context == EGL_NO_CONTEXT)
            m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, nullptr);
        // The context is current without any surface, so there is no default framebuffer to draw
        // into and the object made below is the only target.
        if (m_context == EGL_NO_CONTEXT || !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
            error = "no OpenGL context";
            return false;
        }
        if (!m_gl.LoadAll()) {
            error = "OpenGL lacks buffer or framebuffer objects";
            return false;
        }
        m_gl.genFramebuffers(1, &m_fbo);
        m_gl.genRenderbuffers(2, m_renderbuffers);
        m_gl.bindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[0]);
        m_gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        m_gl.bindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[1]);
        m_gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        m_gl.bindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        m_gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[0]);
        // Depth and stencil share one packed renderbuffer, attached to both points at once.
        m_gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                     m_renderbuffers[1]);
        if (m_gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error = "incomplete framebuffer object";
            return false;
        }
        return true;
    }
    ~FloorContext()
    {
        // Without a context nothing else was made.
        if (m_context == EGL_NO_CONTEXT)
            return;
        // A non-zero name also proves that LoadAll succeeded, so the function pointers are set.
        // The objects are deleted before the context is released, since deleting needs it current.
        if (m_fbo) {
            m_gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
            m_gl.deleteFramebuffers(1, &m_fbo);
            m_gl.deleteRenderbuffers(2, m_renderbuffers);
        }
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
    }
    [[nodiscard]] const FloorGL& GL() const { return m_gl; }

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    FloorGL m_gl;
    GLuint m_fbo = 0;
    GLuint m_renderbuffers[2] = {0, 0};
};

// Largest side of the box around the placed instances, from which the default sag is derived. It
// runs before meshing, so Standard_False has the box computed from the geometry and not from
// triangles.
double FloorLargestExtent(const std::vector<FloorShape>& shapes, const std::vector<FloorInstance>& instances)
{
    Bnd_Box box;
    for (const FloorInstance& instance : instances) {
        const FloorShape& s = shapes[instance.shape];
        if (!s.stl.IsNull()) {
            for (int i = 1; i <= s.stl->NbNodes(); ++i)
                box.Add(s.stl->Node(i));
            continue;
        }
        Bnd_Box part;
        BRepBndLib::Add(s.shape, part, Standard_False);
        gp_Trsf t;
        const std::array<double, 16>& m = instance.matrix;
        // SetValues takes three rows of four while the matrix is stored by columns, so the first
        // row is elements 0, 4, 8 and 12.
        t.SetValues(m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14]);
        // This is the box of a turned box, which can be larger than the turned part itself.
        box.Add(part.Transformed(t));
    }
    // Get throws on a void box, so the empty case is answered first.
    if (box.IsVoid())
        return 0.0;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    return std::max({x1 - x0, y1 - y0, z1 - z0});
}

} // namespace

// Returns early with `error` set and `ok` false when a stage fails; the times of the stages
// finished by then stay in the report.
FloorReport RunFloor(const FloorOptions& options)
{
    FloorReport report;
    const auto start = FloorClock::now();
    FloorContext context;
    if (!context.Create(options.width, options.height, report.error))
        return report;
    report.contextMs = FloorMs(start);

    std::vector<FloorShape> shapes;
    std::vector<FloorInstance> instances;
    const std::string path = options.path;
    const std::string lower = FloorLower(path);
    auto endsWith = [&lower](const char* suffix) {
        const std::string s(suffix);
        return lower.size() >= s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0;
    };
    try {
        auto phase = FloorClock::now();
        if (endsWith(".step") || endsWith(".stp") || endsWith(".iges") || endsWith(".igs")) {
            const bool step = endsWith(".step") || endsWith(".stp");
            STEPControl_Reader stepReader;
            IGESControl_Reader igesReader;
            // Both readers share the base class that does the reading, so one path serves both
            // formats and the other reader stays idle.
            XSControl_Reader& reader =
                step ? static_cast<XSControl_Reader&>(stepReader) : static_cast<XSControl_Reader&>(igesReader);
            if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
                report.error = "cannot read \"" + path + "\"";
                return report;
            }
            report.readMs = FloorMs(phase);
            phase = FloorClock::now();
            reader.TransferRoots();
            std::map<const void*, std::size_t> index;
            // OneShape gives a single shape or a compound of the transferred roots; a null shape
            // adds no instances and is reported below.
            FloorCollect(reader.OneShape(), index, shapes, instances);
            report.transferMs = FloorMs(phase);
        } else if (endsWith(".stl")) {
            FloorShape s;
            s.stl = RWStl::ReadFile(path.c_str());
            if (s.stl.IsNull()) {
                report.error = "cannot read \"" + path + "\"";
                return report;
            }
            report.readMs = FloorMs(phase);
            shapes.push_back(std::move(s));
            FloorInstance instance;
            instance.matrix = FloorMatrixOf(gp_Trsf());
            instances.push_back(instance);
        } else {
            report.error = "the floor reads STEP, IGES and STL only";
            return report;
        }
        if (instances.empty()) {
            report.error = "\"" + path + "\" holds no shape";
            return report;
        }

        auto phaseMesh = FloorClock::now();
        double sag = options.sag;
        // A model 500 units long gets a sag of 0.05. The box computation counts towards the
        // meshing time.
        if (sag <= 0.0)
            sag = 0.0001 * FloorLargestExtent(shapes, instances);
        // Reached when the extent is zero; written as a negation so that NaN is caught too.
        if (!(sag > 0.0))
            sag = 0.1;
        std::atomic<std::size_t> next{0};
        // Never more threads than shapes: 8 cores and 3 shapes give 3. The outer max covers
        // hardware_concurrency returning 0 when it cannot tell.
        const unsigned threads =
            options.parallel
                ? std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), unsigned(shapes.size())))
                : 1u;
        std::vector<std::thread> workers;
        auto work = [&] {
            // Each index is handed out once, so a thread that finishes a small shape takes the
            // next one, and no two threads fill the same FloorShape.
            for (std::size_t i = next++; i < shapes.size(); i = next++)
                FloorTriangulate(shapes[i], sag, options.parallelInsideShape);
        };
        // Counting starts at 1 because the calling thread works as well.
        for (unsigned t = 1; t < threads; ++t)
            workers.emplace_back(work);
        work();
        for (std::thread& w : workers)
            w.join();
        report.meshMs = FloorMs(phaseMesh);
    } catch (const Standard_Failure& e) {
        report.error = std::string("OpenCASCADE failed: ") + e.GetMessageString();
        return report;
    }

    const auto phaseFrame = FloorClock::now();
    const FloorGL& gl = context.GL();
    for (FloorShape& s : shapes) {
        // Counted per distinct shape, not per instance: a box of 12 triangles placed 5 times adds
        // 12.
        report.triangles += long(s.indices.size() / 3);
        gl.genBuffers(2, s.buffers);
        gl.bindBuffer(GL_ARRAY_BUFFER, s.buffers[0]);
        gl.bufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.vertices.size() * sizeof(float)), s.vertices.data(),
                      GL_STATIC_DRAW);
        gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.buffers[1]);
        gl.bufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(s.indices.size() * sizeof(unsigned)), s.indices.data(),
                      GL_STATIC_DRAW);
    }
    ::glViewport(0, 0, options.width, options.height);
    ::glClearColor(float(options.background.r) / 255.0f, float(options.background.g) / 255.0f,
                   float(options.background.b) / 255.0f, 1.0f);
    ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ::glEnable(GL_DEPTH_TEST);
    ::glMatrixMode(GL_PROJECTION);
    // Row-vector order read row by row is OpenGL's column-major order.
    ::glLoadMatrixd(options.matrix.data());
    ::glMatrixMode(GL_MODELVIEW);
    ::glLoadIdentity();
    ::glEnable(GL_LIGHTING);
    ::glEnable(GL_LIGHT0);
    ::glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    ::glEnable(GL_NORMALIZE);
    const GLfloat grey[4] = {0.7f, 0.7f, 0.7f, 1.0f};
    ::glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, grey);
    ::glEnableClientState(GL_VERTEX_ARRAY);
    ::glEnableClientState(GL_NORMAL_ARRAY);
    for (const FloorInstance& instance : instances) {
        const FloorShape& s = shapes[instance.shape];
        if (s.indices.empty())
            continue;
        // The pointer calls below record the buffer bound at that moment, so it is bound first and
        // their arguments are byte offsets: positions at 0, normals at 12, with a stride of 24.
        gl.bindBuffer(GL_ARRAY_BUFFER, s.buffers[0]);
        gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.buffers[1]);
        ::glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), nullptr);
        ::glNormalPointer(GL_FLOAT, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
        ::glPushMatrix();
        ::glMultMatrixd(instance.matrix.data());
        ::glDrawElements(GL_TRIANGLES, GLsizei(s.indices.size()), GL_UNSIGNED_INT, nullptr);
        ::glPopMatrix();
    }
    ::glFinish();
    // Taken after glFinish has waited for the drawing and before the read-back, so `keepImage`
    // does not affect the times.
    report.frameMs = FloorMs(phaseFrame);
    report.totalMs = FloorMs(start);
    report.distinctShapes = long(shapes.size());
    report.instances = long(instances.size());
    if (options.keepImage)
        report.image = ReadFramebuffer(options.width, options.height);
    ::glDisableClientState(GL_VERTEX_ARRAY);
    ::glDisableClientState(GL_NORMAL_ARRAY);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The buffers must go while the context is still current; it is destroyed when this function
    // returns.
    for (FloorShape& s : shapes)
        gl.deleteBuffers(2, s.buffers);
    report.ok = true;
    return report;
}

} // namespace zvshot
