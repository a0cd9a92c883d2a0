#pragma once

// One opened model: the root of its graphic-object tree (which holds the kernel model), the
// information-panel content, the section planes' presentation and, while a file operation runs,
// its loader or writer. Lives on the GUI thread, as a Qt child of its view.

#include "services/gr_fileformats.h"
#include "viewdocument/gr_object.h"
#include "vieweditor/gr_unitdeletion.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class BaseGraphicsReaderWriter;
class GrCuttingVisualModel;
class GrLocaleGuard;
class GrModel;
class IfInfoBar;

namespace LYR {
class CuttingTool;
}

class GrDocument : public QObject, public EventObjectInterface, public IUnitDeletion
{
    Q_OBJECT
    Q_PROPERTY(bool modified READ isModified WRITE setModified)

public:
    explicit GrDocument(QObject* parent = nullptr);
    ~GrDocument() override;

    // Makes the document the observer of the root. Called once after construction.
    void init();
    void initCuttingModel(LYR::CuttingTool& tool);

    [[nodiscard]] GrModel* graphicsModel() const { return m_graphicsModel; }
    [[nodiscard]] IfInfoBar* infoBar() const { return m_infoBar; }
    [[nodiscard]] GrCuttingVisualModel* getCuttingModel() const { return m_cuttingModel; }
    // True while the root holds no kernel model.
    [[nodiscard]] bool isEmpty() const;
    [[nodiscard]] bool isModified() const { return m_modified; }
    // Makes the loader of the files (not started); false while another file operation exists.
    bool readFile(const QStringList& fileNames);
    // The same for a copy of a buffer in one of the formats.
    bool readFromMemory(const QByteArray& data, ZynViewer::EModelExchangeFormat format);
    // Makes the writer of the document's model into the file (not started); false for an empty
    // name or while another file operation exists.
    bool saveFile(const QString& fileName);
    // What only the native format keeps: the document's 3D comments and section planes.
    struct NativeOnlyContent {
        int comments = 0;
        int sectionPlanes = 0;
        [[nodiscard]] bool isEmpty() const { return comments == 0 && sectionPlanes == 0; }
    };
    [[nodiscard]] NativeOnlyContent nativeOnlyContent() const;
    // True when a file of this name is written in the native format, which keeps everything.
    [[nodiscard]] static bool keepsNativeOnlyContent(const QString& fileName);
    // The running loader, else the running writer, else null. The caller connects to it and
    // starts it with low priority.
    [[nodiscard]] BaseGraphicsReaderWriter* GetLoaderOrWriterDocument() const;
    // Cancels a loader and waits for it, or waits for the writer; then forgets it (the thread
    // object deletes itself).
    void DeleteLoaderOrWriterDocument();

    void ChangedNameObject(const GrObject* object) override;
    // Kind 1 only: removes from the kernel model the item of each object's kernel owner.
    void deleteNodes(IUnitDeletion::WhatDelete kind, const std::vector<GrObject*>& objects) override;
    // Kind 1 only: deletes every object below the root and releases the kernel model.
    void deleteAllNodes(IUnitDeletion::WhatDelete kind) override;

    // The object whose kernel item holds `object` in the kernel model: the nearest object at or
    // above it whose parent is an assembly or the root. Null for the root and detached objects.
    [[nodiscard]] static GrObject* kernelOwnerOf(GrObject* object);
    // The kernel owners of a deletion list, in list order and once each: objects with a listed
    // ancestor, the root, and owners below another owner are left out. Deleting these graphic
    // objects removes exactly what deleteNodes removes from the kernel model.
    [[nodiscard]] static std::vector<GrObject*> kernelOwners(const std::vector<GrObject*>& objects);

public slots:
    void setModified(bool modified);
    void setModified();

signals:
    void signalCountObjects(int minimum, int maximum);
    void signalCurrentIndexObject(int current);
    void signalAppendObject(GrObject* pObject, GrObject* pParent);
    void modificationChanged(bool changed);
    void signalChangedNameObject(const GrObject* object);
    void rebuildAllReps(GrObject* pModel);
    void contentsChanged();
    void clearContents();
    void loadedModel(bool loaded);
    void finishReadOrWriteDocument();

private slots:
    void finishReadFile(bool isGoodRead);
    void finishSaveFile(QString fileName, bool isGoodWrite);

private:
    void initLoader();

    GrModel* m_graphicsModel = nullptr;
    IfInfoBar* m_infoBar = nullptr;
    std::unique_ptr<GrLocaleGuard> m_localeGuard;
    GrCuttingVisualModel* m_cuttingModel = nullptr;
    // The threads delete themselves when they end.
    QPointer<BaseGraphicsReaderWriter> m_loader;
    QPointer<BaseGraphicsReaderWriter> m_writer;
    bool m_modified = false;
};
