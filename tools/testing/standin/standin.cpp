/*
 * Builds the server's class factory: clients can create the two QAXCLASS entries, while QAXTYPE
 * entries are only described as types.
 */
#include "standin.h"

#include <axserver/qaxfactory.h>

QAXFACTORY_BEGIN(HOSTLINK_TYPELIB_ID, HOSTLINK_APP_ID)
QAXCLASS(Ax::ZynViewActiveX)
QAXCLASS(Ax::CameraData)
QAXTYPE(Ax::ExportData)
QAXTYPE(Ax::ExportCommentData)
QAXTYPE(Ax::Camera)
QAXTYPE(Ax::Editor)
QAXTYPE(Ax::ProcessManager)
QAXTYPE(Ax::SceneManager)
QAXTYPE(Ax::SelectManager)
QAXTYPE(Ax::ViewPort)
QAXFACTORY_END()
