#pragma once

// A graduated axis along a straight segment: ticks at evenly divided positions, a number beside
// each major one and a cone tip at one end, all sized in pixels (the tip never longer than a
// fifth of the axis). The formatter splits the value range and writes the label texts.
// Recalculation may run on an engine worker (UpdateGeometry) or on the drawing thread; both,
// and every setter, hold the axis mutex.

#include "corelib/kernel/lyr_color.h"
#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "corelib/thread/lyr_mutex.h"
#include "render/geometry/lyr_boundingboxgeometry.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "render/geometry/lyr_wireframegeometry.h"

#include <zyn/surfaces.h>
#include <zyn/values3d.h>

#include <memory>
#include <vector>

namespace LYR {

class ValueAxisGeometry;

class LYR_API ValueAxisFormatter : public Object
{
    LYR_OBJECT(ValueAxisFormatter, Object)

public:
    ValueAxisFormatter();
    ~ValueAxisFormatter() override;

    // Positions in [0, 1] and texts for the axis's segment and sub-segment counts.
    void Calculate();

    [[nodiscard]] const std::vector<double>& GetMajorPositions() const { return m_major; }
    [[nodiscard]] const std::vector<double>& GetMinorPositions() const { return m_minor; }
    [[nodiscard]] const std::vector<double>& GetLabelPositions() const { return m_labelPositions; }
    [[nodiscard]] const std::vector<String>& GetLabelTexts() const { return m_labelTexts; }
    [[nodiscard]] double GetMinimum() const { return m_minimum; }
    [[nodiscard]] double GetRange() const { return m_range; }
    [[nodiscard]] ValueAxisGeometry* GetAxis() const { return m_axis; }

private:
    friend class ValueAxisGeometry;

    bool m_recalculate = true;
    int m_precision = 4;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    double m_range = 0.0;
    ValueAxisGeometry* m_axis = nullptr;
    std::vector<double> m_major;
    std::vector<double> m_minor;
    std::vector<double> m_labelPositions;
    std::vector<String> m_labelTexts;
};

// The axis's cone: base radius 4.5, height 24, apex on +Z; built on first use.
class LYR_API TipGeometry : public MeshGeometry
{
    LYR_OBJECT(TipGeometry, MeshGeometry)

public:
    TipGeometry();
    ~TipGeometry() override;

    [[nodiscard]] const MbCube& GetBoundingBox() override;
    [[nodiscard]] Color GetTipColor() const { return m_tipColor; }
    // Not supported: lyr_Assert "false".
    [[nodiscard]] virtual MeshGeometry* Duplicate();
    // The cone; expects an empty mesh (lyr_Assert "MeshGeometry::IsEmpty()").
    void BuildTip();

protected:
    void OpenGLDraw(const RenderState& state) override;

private:
    friend class ValueAxisGeometry;
    Color m_tipColor{174, 174, 174, 255};
};

class LYR_API ValueAxisGeometry : public WireframeGeometry
{
    LYR_OBJECT(ValueAxisGeometry, WireframeGeometry)

public:
    // Loads the label font: a missing or unreadable one fails lyr_Assert "false".
    explicit ValueAxisGeometry(AxisOrientation orientation);
    ~ValueAxisGeometry() override;

    // The segment and its plane; for X, Y and Z the range becomes the ends' coordinates on that axis.
    void SetGeometry(const MbCartPoint3D& start, const MbCartPoint3D& end, const MbPlane& plane);
    void SetRange(double minimum, double maximum);
    // Not a change by themselves: they show at the next recalculation another change causes.
    void SetMin(double minimum);
    void SetMax(double maximum);
    [[nodiscard]] double GetMin() const;
    [[nodiscard]] double GetMax() const;
    void SetScale(double scale);
    void SetTranslate(double translate);
    // Clamped to 0 or more.
    void SetSegmentCount(int count);
    [[nodiscard]] int GetSegmentCount() const;
    // Clamped to 1 or more.
    void SetSubSegmentCount(int count);
    [[nodiscard]] int GetSubSegmentCount() const;
    // Kept and returned only.
    void SetLabelFormat(const String& format);
    [[nodiscard]] String GetLabelFormat() const;
    void SetFormatPrecision(int precision);
    [[nodiscard]] int GetFormatPrecision() const;
    void SetReversed(bool reversed);
    [[nodiscard]] bool IsReversed() const;
    // Takes ownership; null is refused with a warning.
    void SetFormatter(ValueAxisFormatter* formatter);
    [[nodiscard]] ValueAxisFormatter* GetFormatter() const;
    // Ticks and tip.
    void SetColorAxis(const Color& color);
    [[nodiscard]] Color GetColorAxis() const;
    // Labels.
    void SetColorText(const Color& color);
    [[nodiscard]] Color GetColor() const;
    void SetVisible(bool visible);
    void SetVisibleLabels(bool visible);
    void SetVisibleTip(bool visible);
    [[nodiscard]] bool IsVisible() const;
    [[nodiscard]] bool IsVisibleLabels() const;
    [[nodiscard]] bool IsVisibleTip() const;
    [[nodiscard]] AxisOrientation GetOrientation() const { return m_orientation; }
    [[nodiscard]] MbCartPoint3D GetStart() const;
    [[nodiscard]] MbCartPoint3D GetEnd() const;
    [[nodiscard]] bool IsDirty() const;
    [[nodiscard]] TipGeometry* GetTip() const { return m_tip; }

    // Normalised positions through scale, translate and reversal.
    void UpdateAllPositions();
    // Entries beyond the vectors throw std::out_of_range.
    [[nodiscard]] int GetGridLineCount() const;
    [[nodiscard]] double GetGridLinePosition(int index) const;
    [[nodiscard]] int GetLabelCount() const;
    [[nodiscard]] double GetLabelPosition(int index) const;
    // The formatter's text of label i (std::out_of_range beyond them).
    [[nodiscard]] String GetLabelText(int index) const;
    // translate + scale × t (or 1 − t reversed) with t the value's place in the formatter's range.
    [[nodiscard]] double GetPositionAt(double value) const;
    // The start's coordinate on the axis less the formatter's minimum (0 for another orientation).
    [[nodiscard]] double GetOffsetPosition() const;
    // Screen unit: min(1 / scale, 0.2 × length / 24), 1 for a zero-length axis.
    [[nodiscard]] double ScreenUnit(const RenderState& state) const;

    // Recalculates when dirty and without ticks.
    void UpdateGeometry() override;
    // Always empty: the axis never grows a box.
    [[nodiscard]] const MbCube& GetBoundingBox() override;
    // Not supported: lyr_Assert "false".
    [[nodiscard]] virtual WireframeGeometry* Duplicate();

    // The label font's path.
    static String m_defFontFilePath;

private:
    void OpenGLDraw(const RenderState& state) override;
    // The rest run under the axis mutex.
    void SynchDataToRenderer();
    void UpdatePositionsLocked();
    void BuildAxis();
    void DrawTip(const RenderState& state, double s);
    void DrawLabels(const RenderState& state, double s);
    [[nodiscard]] MbVector3D PlaneNormal() const;
    void MarkDirty() { m_dirty = true; }

    mutable Mutex m_mutex;
    bool m_visible = true;
    bool m_reversed = false;
    bool m_dirty = true;
    bool m_tipVisible = true;
    bool m_labelsVisible = true;
    AxisOrientation m_orientation;
    int m_precision = 4;
    int m_segmentCount = 5;
    int m_subSegmentCount = 1;
    unsigned m_fontSize = 18;
    Color m_axisColor{0, 0, 0, 255};
    Color m_textColor{0, 0, 0, 255};
    double m_translate = 0.0;
    double m_scale = 1.0;
    double m_minimum = 0.0;
    double m_maximum = 10.0;
    String m_labelFormat;
    MbCartPoint3D m_start;
    MbCartPoint3D m_end;
    MbPlane m_plane;
    // The label font's bytes, font and layout.
    struct Font;
    std::unique_ptr<Font> m_f;
    TipGeometry* m_tip = nullptr;
    ValueAxisFormatter* m_formatter = nullptr;
    std::vector<double> m_gridPositions;
    std::vector<double> m_labelPositions;

    friend class ValueAxisFormatter;
};

} // namespace LYR
