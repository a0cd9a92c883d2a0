#pragma once

// A 3D comment as a kernel item, so that comments live in the kernel model and travel in native
// model files: a text with its author and date, two anchor points and the camera of the view it
// was written in. The stream class "class MbComment3D" is registered while core is loaded.

#include "zyn/item.h"
#include "zyn/values3d.h"

#include <string>

class MbComment3D : public MbItem
{
public:
    // Streams from this version on carry the texts as UTF-16; older ones as narrow text.
    static constexpr VERSION kWideTextVersion = 0x0A001000;
    // The longest text a comment shows, in wide characters: every paint draws the whole text as
    // glyph polygons, so a longer one would hold the view for seconds a frame. Hosts are refused
    // longer texts; a file's longer text is cut on reading.
    static constexpr std::size_t kTextLimit = 4096;

    MbComment3D();
    MbComment3D(const MbCartPoint3D& point1, const MbCartPoint3D& point2, const std::wstring& text);
    explicit MbComment3D(TapeInit);
    MbComment3D(const MbComment3D& other, MbRegDuplicate* reg);
    ~MbComment3D() override;

    ClassDescriptor GetClassDescriptor(const VersionContainer& versions) const override;
    MbeSpaceType IsA() const override;
    MbComment3D* Duplicate(MbRegDuplicate* reg = nullptr) const override;
    void Transform(const MbMatrix3D& matrix, MbRegTransform* reg = nullptr) override;
    void Move(const MbVector3D& to, MbRegTransform* reg = nullptr) override;
    void Rotate(const MbAxis3D& axis, double angle, MbRegTransform* reg = nullptr) override;
    bool IsSame(const MbSpaceItem& other, double accuracy) const override;
    bool IsSimilar(const MbSpaceItem& other) const override;
    bool SetEqual(const MbSpaceItem& other) override;
    double DistanceToPoint(const MbCartPoint3D& point) const override;
    void AddYourGabaritTo(MbCube& cube) const override;
    void CalculateLocalGabarit(const MbMatrix3D& matrix, MbCube& cube) const override;
    // Two apexes at the anchor points; the second carries the text as the attribute "Text".
    void CalculateMesh(const MbStepData& step, const MbFormNote& note, MbMesh& mesh) const override;
    MbItem* CreateMesh(const MbStepData& step, const MbFormNote& note,
                       MbRegDuplicate* reg = nullptr) const override;

    const MbCartPoint3D& GetPoint1() const { return m_point1; }
    const MbCartPoint3D& GetPoint2() const { return m_point2; }
    const std::wstring& GetText() const { return m_text; }
    const std::wstring& GetUser() const { return m_user; }
    const std::wstring& GetDateTime() const { return m_dateTime; }
    const MbCartPoint3D& GetCameraPosition() const { return m_cameraPosition; }
    const MbCartPoint3D& GetCameraTargetPosition() const { return m_cameraTarget; }
    const MbVector3D& GetCameraUpVector() const { return m_cameraUp; }
    void SetPoint1(const MbCartPoint3D& point) { m_point1 = point; }
    void SetPoint2(const MbCartPoint3D& point) { m_point2 = point; }
    void SetText(const std::wstring& text) { m_text = text; }
    void SetUser(const std::wstring& user) { m_user = user; }
    void SetDateTime(const std::wstring& dateTime) { m_dateTime = dateTime; }
    void SetCameraPosition(const MbCartPoint3D& point) { m_cameraPosition = point; }
    void SetCameraTargetPosition(const MbCartPoint3D& point) { m_cameraTarget = point; }
    void SetCameraUpVector(const MbVector3D& vector) { m_cameraUp = vector; }

    // The record: the item's own, the points, the three texts, the camera. Reading stops at the
    // first field the stream cannot give; what is left stays at its default.
    static void Write(writer& out, const MbComment3D* comment);
    static void Read(reader& in, MbComment3D* comment);

private:
    void copyFields(const MbComment3D& other);

    MbCartPoint3D m_point1;
    MbCartPoint3D m_point2;
    std::wstring m_text;
    std::wstring m_user;
    std::wstring m_dateTime;
    MbCartPoint3D m_cameraPosition;
    MbCartPoint3D m_cameraTarget;
    MbVector3D m_cameraUp{0.0, 0.0, 0.0};
};
