/*
 * Passes the whole objects picked in the scene to the shared measuring base and asks for their
 * summary. Start switches the selection filter to objects; a selection change then rebuilds the
 * list of measured objects and submits it. The results come back later from the base's worker and
 * are shown by the base.
 */
#include "actioncomponentcharacter.h"

#include "measureobjects.h"

#include "viewdocument/gr_model.h"
#include "viewdocument/gr_object.h"
#include "vieweditor/gr_objectmapper.h"
#include "vieweditor/gr_selectmanager.h"

#include <QTreeView>

#include <cstdio>
#include <exception>

using namespace Measure;

ActionComponentCharacter::ActionComponentCharacter()
{
    m_resultView = new QTreeView;
}

ActionComponentCharacter::~ActionComponentCharacter() = default;

QString ActionComponentCharacter::processName() const
{
    return QStringLiteral("ZynVIewer.ComponentCharacter");
}

void ActionComponentCharacter::Start(int state)
{
    ActionMeasureBase::Start(state);
    if (SelectManager* manager = selectManager())
        manager->settings().filter().mode = SelectFilter::ObjectsOnly;
}

void ActionComponentCharacter::onChangeSelection()
{
    // Called from the selection's signal: nothing may escape into it.
    try {
        MeasureObjectList objects;
        if (SelectManager* manager = selectManager()) {
            for (GrObject* object : ObjectMapper::toObjects(editorDocument(), manager->selectionList())) {
                if (!object)
                    continue;
                // A model is measured through its model(), any other object through its
                // mathItem(); both get an identity matrix.
                if (object->type() == GrModelType) {
                    objects.append(createModelMeasures(static_cast<GrModel*>(object)->model(), MbMatrix3D(), object->name()));
                } else {
                    objects.append(createItemMeasures(object->mathItem(), MbMatrix3D(), object->name()));
                }
            }
        }
        // Runs for an empty selection too: the empty list makes computeResults cancel a running
        // computation and clear the table.
        setMeasuredObjects(std::move(objects));
        computeResults(Summary);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "measuring tool: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "measuring tool: selection not measured\n");
    }
}
