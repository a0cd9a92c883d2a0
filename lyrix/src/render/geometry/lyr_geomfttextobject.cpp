/*
 * Draws and measures wide text through an FTGL pixmap font and a layout that wraps it.
 * Construction loads the font, then InitFont makes the layout and ties the two together; from then
 * on the setters change the state that OpenGLDraw and the measuring methods read. Measuring the
 * stored text fills a cached box, which Clear drops, while measuring text passed in leaves that
 * cache alone. The layout exists even when the font failed to load, so measuring and drawing test
 * the font first.
 */
#include "render/geometry/lyr_geomfttextobject.h"

#include "corelib/lyr_global.h"
#include "render/geometry/lyr_fontstore_p.h"
#include "render/geometry/lyr_wireframegeometry_p.h"

#include <FTGL/ftgl.h>

#include <GL/gl.h>

namespace LYR {

namespace {

// Used when a caller never sets a face size (FTGL starts without one and draws nothing).
constexpr unsigned kDefaultTextFaceSize = 12;

// Copies the corners one to one, so the cube keeps FTGL's pixel units and takes in whatever pen
// position the box was measured from.
MbCube TextBoxToCube(const FTBBox& box)
{
    const FTPoint lo = box.Lower();
    const FTPoint hi = box.Upper();
    MbCube cube;
    cube.pmin = MbCartPoint3D(lo.X(), lo.Y(), lo.Z());
    cube.pmax = MbCartPoint3D(hi.X(), hi.Y(), hi.Z());
    return cube;
}

} // namespace

class LYR_API GeomFTTextObjectPrivate : public WireframeGeometryPrivate
{
public:
    std::wstring m_text;
    Color m_color{0, 0, 0, 255};
    PixmapFontPtr m_font;
    FontLayoutPtr m_layout;
    MbCartPoint3D m_position;
};

LYR_OBJECT_IMPL(GeomFTTextObject)

GeomFTTextObject::GeomFTTextObject(const char* fontFilePath, Node* parent)
    : WireframeGeometry(*new GeomFTTextObjectPrivate, parent)
{
    lyr_d().m_font = FontStore::CreatePixmapFont(fontFilePath);
    InitFont();
    lyr_d().JoinOnConstruction();
}

GeomFTTextObject::GeomFTTextObject(const unsigned char* fontData, unsigned fontDataSize, Node* parent)
    : WireframeGeometry(*new GeomFTTextObjectPrivate, parent)
{
    lyr_d().m_font = FontStore::CreatePixmapFont(fontData, fontDataSize);
    InitFont();
    lyr_d().JoinOnConstruction();
}

GeomFTTextObject::~GeomFTTextObject()
{
    // The layout holds the font as a plain pointer, so it is released first and cannot outlive
    // what it points to.
    GeomFTTextObjectPrivate& d = lyr_d();
    d.m_layout.reset();
    d.m_font.reset();
}

void GeomFTTextObject::InitFont()
{
    GeomFTTextObjectPrivate& d = lyr_d();
    SetWireframe(true);
    SetObjectName(String("GeomFTTextObject"));
    // Made before the font is checked, because the line length and spacing methods use m_layout
    // without a null test, also on an object whose font failed.
    d.m_layout = FontStore::CreateLayout(nullptr, FTGL::ALIGN_LEFT);
    d.m_layout->SetLineLength(300.0f);
    if (!d.m_font) {
        Bugcheck::Warning("GeomFTTextObject: the font could not be read; the text draws nothing", __FILE__,
                          __LINE__);
        return;
    }
    (void)d.m_font->FaceSize(kDefaultTextFaceSize, 72);
    // A size of 12 at 72 dots per inch gives 12 * 72 / 72 = 12 pixels per em. The layout only
    // refers to the font, so a later SetFaceSize acts on this same font and needs no second
    // SetFont.
    d.m_layout->SetFont(d.m_font.get());
}

GeomFTTextObjectPrivate& GeomFTTextObject::lyr_d()
{
    return static_cast<GeomFTTextObjectPrivate&>(WireframeGeometry::lyr_d());
}

const GeomFTTextObjectPrivate& GeomFTTextObject::lyr_d() const
{
    return static_cast<const GeomFTTextObjectPrivate&>(WireframeGeometry::lyr_d());
}

void GeomFTTextObject::SetText(const std::wstring& text)
{
    GeomFTTextObjectPrivate& d = lyr_d();
    if (text == d.m_text)
        return;
    d.m_text = text;
    Clear();
}

std::wstring GeomFTTextObject::GetText() const
{
    return lyr_d().m_text;
}

bool GeomFTTextObject::isEmpty() const
{
    return lyr_d().m_text.empty();
}

void GeomFTTextObject::SetPosition(const MbCartPoint3D& position)
{
    // The cached box is measured from a pen at the origin, so moving the text leaves it valid and
    // no Clear is needed.
    lyr_d().m_position = position;
}

const MbCartPoint3D& GeomFTTextObject::GetPosition() const
{
    return lyr_d().m_position;
}

void GeomFTTextObject::SetColorText(const Color& color)
{
    GeomFTTextObjectPrivate& d = lyr_d();
    if (d.m_color != color)
        d.m_color = color;
}

Color GeomFTTextObject::GetColorText() const
{
    return lyr_d().m_color;
}

bool GeomFTTextObject::SetFaceSize(unsigned size, unsigned resolution)
{
    GeomFTTextObjectPrivate& d = lyr_d();
    return d.m_font ? d.m_font->FaceSize(size, resolution) : false;
}

unsigned GeomFTTextObject::GetFaceSize() const
{
    const GeomFTTextObjectPrivate& d = lyr_d();
    return d.m_font ? d.m_font->FaceSize() : 0U;
}

void GeomFTTextObject::SetLineLength(float length)
{
    // The line length decides where the text wraps and so the extent of the box, which is why the
    // cache is dropped even if the value is the same.
    lyr_d().m_layout->SetLineLength(length);
    Clear();
}

float GeomFTTextObject::GetLineLength() const
{
    return lyr_d().m_layout->GetLineLength();
}

void GeomFTTextObject::SetBoxLineSpacing(double spacing)
{
    lyr_d().m_layout->SetLineSpacing(static_cast<float>(spacing));
}

bool GeomFTTextObject::IsFontValid() const
{
    return lyr_d().m_font != nullptr;
}

const MbCube& GeomFTTextObject::GetBoundingBox()
{
    GeomFTTextObjectPrivate& d = lyr_d();
    // The returned reference points into the cached cube, so it must not be kept across Clear,
    // which SetText (for a different text) and SetLineLength call as well.
    if (IsBoundingBoxValid() && d.m_pBoundingBox)
        return *d.m_pBoundingBox;
    auto box = std::make_unique<MbCube>();
    // Without a font the default cube is stored, and the layout, which then has no font to measure
    // with, is not asked.
    if (d.m_font)
        *box = TextBoxToCube(d.m_layout->BBox(d.m_text.c_str(), static_cast<int>(d.m_text.size()), FTPoint()));
    d.m_pBoundingBox = std::move(box);
    return *d.m_pBoundingBox;
}

MbCube GeomFTTextObject::GetFormattedBoundingBox(const wchar_t* text, int length, MbCartPoint3D position)
{
    GeomFTTextObjectPrivate& d = lyr_d();
    if (!d.m_font || !text)
        return MbCube();
    // The text wraps at the layout's current line length, just as the stored text does, and the
    // result is computed anew on each call.
    return TextBoxToCube(d.m_layout->BBox(text, length, FTPoint(position.x, position.y, position.z)));
}

MbCube GeomFTTextObject::GetBoundingBox(const wchar_t* text, int length, MbCartPoint3D position,
                                        MbCartPoint3D /*second*/)
{
    return GetFormattedBoundingBox(text, length, position);
}

MbCube GeomFTTextObject::GetBoxCharacter()
{
    return GetFormattedBoundingBox(L"X", 1, MbCartPoint3D());
}

void GeomFTTextObject::Clear()
{
    lyr_d().m_pBoundingBox.reset();
    ClearWireframe();
}

void GeomFTTextObject::OpenGLDraw(const RenderState& /*state*/)
{
    GeomFTTextObjectPrivate& d = lyr_d();
    ::glPushMatrix();
    // OpenGL latches the current colour when the raster position is set, so the colour has to come
    // first. Alpha is not passed on, and an invalid colour leaves whatever colour is current.
    if (d.m_color.IsValid())
        ::glColor3f(static_cast<GLfloat>(d.m_color.GetRedF()), static_cast<GLfloat>(d.m_color.GetGreenF()),
                    static_cast<GLfloat>(d.m_color.GetBlueF()));
    ::glRasterPos3d(d.m_position.x, d.m_position.y, d.m_position.z);
    // The pen offset stays zero because the raster position already carries m_position. If that
    // point is clipped, OpenGL marks the raster position invalid and none of the text appears,
    // even where part of it would reach into the view.
    if (d.m_font)
        d.m_layout->Render(d.m_text.c_str(), static_cast<int>(d.m_text.size()), FTPoint(), FTGL::RENDER_ALL);
    ::glPopMatrix();
}

} // namespace LYR
