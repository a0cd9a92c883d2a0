/*
 * Pushes a busy override cursor for the object's lifetime and pops it only if it was pushed, which
 * keeps Qt's override cursor stack balanced.
 */
#include "services/gr_cursorbusysetter.h"

#include <QCursor>
#include <QGuiApplication>

IAutoAction::~IAutoAction() = default;

CursorBusySetter::CursorBusySetter()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        m_pushed = true;
    }
}

CursorBusySetter::~CursorBusySetter()
{
    if (m_pushed && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}
