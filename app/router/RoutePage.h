#pragma once

#include <QString>

#include <functional>

class QWidget;

// What a route handler decides to show. The name says which page it is (with whatever makes two
// pages of one kind different, such as the host of a workspace): a handler that runs again after
// a status change and names the same page keeps the page that is already there, with its state.
// An empty name with no builder is the empty page.
struct RoutePage {
    QString name;
    std::function<QWidget*()> build;

    bool isEmpty() const { return !build; }
    static RoutePage empty() { return {}; }
};
