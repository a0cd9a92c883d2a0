#pragma once

// The tool that places one 3D comment: a press on a face starts the leader, a second press sets
// the text position, and the release asks for the text (from an embedding host or in a dialog)
// and adds the comment to the document. One comment per start. GUI thread only.

#include "viewactions/gr_actionbase.h"

#include <zyn/refcount.h>
#include <zyn/values3d.h>

class MbComment3D;
class QJsonValue;

class ActionComment3D : public ActionBase
{
    Q_OBJECT
public:
    explicit ActionComment3D(IEditorDocument* editor);
    // The phantom goes before the item it was built from.
    ~ActionComment3D() override;

    [[nodiscard]] LYR::ActionType GetTypeAction() override;
    void Start(int state) override;
    void Stop(bool update) override;
    void Trigger() override;
    void UpdateMouseCursor() override;
    void UpdateStatusBarMessage(int state) override;
    void MouseMoveEvent(LYR::OMouseEvent& event) override;
    void MousePressEvent(LYR::OMouseEvent& event) override;
    void MouseReleaseEvent(LYR::OMouseEvent& event) override;

    void acceptExternalData(const Viewer::ExportData* data) override;
    void requestCommandJSON(const QJsonObject& request) override;
    [[nodiscard]] QString processName() const override;

    // The comment being placed; null before the first start.
    [[nodiscard]] MbComment3D* commentItem() const;

private:
    // The screen point projected onto the plane parallel to the screen through the origin.
    [[nodiscard]] MbCartPoint3D projected(const MbCartPoint3D& screen) const;
    // Release steps of a finished placement; false when the host stopped or covered the tool
    // meanwhile, which then ends nothing more.
    bool finishComment(const LYR::OMouseEvent& event);
    // Whether the tool still runs after a host had the word.
    [[nodiscard]] bool stillRunning();

    MbCartPoint3D m_cursor{0.0, 0.0, 0.0};
    SPtr<MbComment3D> m_comment;
};

// The object id a host sent: an integer 0 to 4294967295, a negative 32-bit integer (the same
// bits) or the same as decimal text; false for anything else.
bool objectIdFromJson(const QJsonValue& value, unsigned int& id);
