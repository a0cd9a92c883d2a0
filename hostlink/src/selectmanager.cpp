/*
 * Lets a host read and change the document's selection through object ids written as text. Ids are
 * parsed and mapped by ObjectMapper to the keys the document's selection uses, and mapped back to
 * ids for the event. Changes made in the view and changes made by the host both end in
 * raiseSelectionChanged, which emits the complete list of selected ids. It does not nest: a change
 * made inside a handler is reported by a queued call afterwards.
 */
#include "selectmanager.h"

#include "editor.h"
#include "guard.h"

#include "corelib/common/lyr_globalflags.h"
#include "services/vlog.h"
#include "vieweditor/gr_editordocument.h"
#include "vieweditor/gr_objectmapper.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_scene.h"

namespace Ax {

SelectManager::SelectManager(EditorDocument* editor, QObject* parent)
    : QObject(parent), m_editor(editor), m_selectManager(editor ? editor->selectManager() : nullptr)
{
    if (m_selectManager)
        connect(m_selectManager, &::SelectManager::signalSelectionChanged, this, &SelectManager::selectionChanged);
}

SelectManager::~SelectManager() = default;

void SelectManager::setSelectionShader(bool onShader)
{
    guarded(Q_FUNC_INFO, [&] { LYR::GlobalFlags::SetSelectionShader(onShader); });
}

bool SelectManager::isObjectSelected(const QString& objId, const QString& objPrimId)
{
    return guarded(Q_FUNC_INFO, false, [&]() -> bool {
        unsigned int id = 0;
        unsigned int primitive = 0;
        if (!m_selectManager || !objectIdFromText(objId, id) || !objectIdFromText(objPrimId, primitive))
            return false;
        // Selection keys name scene segments, not object ids.
        const SelectKey whole = ObjectMapper::toRepresent(m_editor, id);
        if (!whole.isValid())
            return false;
        // A selected object covers all its primitives, so the primitive number matters only in the
        // search below.
        if (m_selectManager->isSelected(whole))
            return true;
        // Both the object's key and the primitive number have to match, since a primitive number
        // alone does not say which object it belongs to.
        for (const SelectKey& key : m_selectManager->selectionList())
            if (key.isPrimitive() && key.essenceKey() == whole.essenceKey() && key.primitiveId() == primitive)
                return true;
        return false;
    });
}

void SelectManager::setObjectSelected(const QString& objId, const QString&, bool select)
{
    VLOG_HERE().trace(QString());
    try {
        unsigned int id = 0;
        const SelectKey key =
            m_editor && objectIdFromText(objId, id) ? ObjectMapper::toRepresent(m_editor, id) : SelectKey();
        if (!m_selectManager || !key.isValid())
            return;
        // Comparing the list before and after means that selecting what is already selected
        // neither redraws nor raises an event.
        const auto before = m_selectManager->selectionList();
        if (select)
            m_selectManager->select(key, false);
        else
            m_selectManager->unselect(key, false);
        if (m_selectManager->selectionList() == before)
            return;
        if (GrGraphicsScene* scene = m_editor->scene())
            scene->UpdateWindow(true);
        raiseSelectionChanged();
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
    }
}

void SelectManager::unselectAll()
{
    VLOG_HERE().trace(QString());
    guarded(Q_FUNC_INFO, [&] {
        // Nothing selected, nothing changes: no event.
        if (m_selectManager && !m_selectManager->selectionList().empty())
            m_selectManager->unselectAll(true);
    });
}

QStringList SelectManager::selectedObjects()
{
    VLOG_HERE().trace(QString());
    return guarded(Q_FUNC_INFO, QStringList(), [&]() -> QStringList {
        if (!m_selectManager)
            return {};
        return ObjectMapper::toObjectIds(m_editor, m_selectManager->selectionList());
    });
}

void SelectManager::raiseSelectionChanged()
{
    if (m_raising) {
        // One queued call is enough for any number of changes: it reads the selection when it
        // runs, so three changes inside a handler give one further event with the final state. Qt
        // drops the call if this object, its context, is destroyed first.
        if (!m_raiseQueued) {
            m_raiseQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the event, so that a change made in the handler of this late
                    // event can queue the next one.
                    m_raiseQueued = false;
                    selectionChanged();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    m_raising = true;
    try {
        emit signalObjectSelectionChanged(selectedObjects());
    } catch (...) {
        // If the flag stayed set after a throwing handler, later changes would only queue calls
        // that queue themselves again, and no event would be emitted.
        m_raising = false;
        throw;
    }
    m_raising = false;
}

void SelectManager::selectionChanged()
{
    try {
        raiseSelectionChanged();
    } catch (const std::exception& e) {
        VLOG_HERE().error(QString::fromUtf8(e.what()));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("unknown exception"));
    }
}

} // namespace Ax
