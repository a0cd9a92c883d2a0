#pragma once

// The editor facade of one view: its view, document and scene behind IEditorDocument. The
// managers come with the editor's managers; until then they are absent (null). GUI thread only.

#include "vieweditor/gr_ieditordocument.h"

#include <QObject>

class EditorDocument : public QObject, public IEditorDocument
{
    Q_OBJECT

public:
    EditorDocument(GrGraphicsView* view, GrDocument* document);
    ~EditorDocument() override;

    [[nodiscard]] GrCompositeObject* findObjectById(unsigned int id) const override;
    [[nodiscard]] GrCompositeObject* findObjectByRepId(LYR::NodeKey key) const override;
    void deleteSelectedNodes() override;
    [[nodiscard]] SelectManager* selectManager() const override;
    [[nodiscard]] AddManager* addManager() const override;
    [[nodiscard]] DeleteManager* deleteManager() const override;
    [[nodiscard]] CursorChanger* cursorChanger() const override;
    void setVisible(const std::list<GrObject*>& objects, bool visible) override;
    void setObjectColor(unsigned int id, const LYR::Color& color) override;
    [[nodiscard]] GrDocument* getDocument() const override;
    [[nodiscard]] GrGraphicsScene* scene() const override;
    [[nodiscard]] GrGraphicsView* view() const override;
    [[nodiscard]] bool embeded() const override;

public slots:
    // The model tree showed or hid objects.
    void slotTreeShowHideChanged(const std::list<GrObject*>& objects);

private:
    GrGraphicsView* m_view;
    GrDocument* m_document;
    SelectManager* m_selectManager = nullptr; // a Qt child
};
