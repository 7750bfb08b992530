#pragma once
// Finding a widget by the object name it is shown under, as a person would see it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QWidget>

namespace korvix::uitest {

// Flushes deferred deletions, then the one widget of that object name visible under `root`;
// fails on two.
inline QWidget* find_element(QWidget* root, const QString& name) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* found = nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name)) {
        if (!w->isVisibleTo(root)) continue;
        EXPECT_EQ(found, nullptr) << "two widgets named " << name.toStdString();
        found = w;
    }
    return found;
}

}  // namespace korvix::uitest
