#pragma once

#include <QMenuBar>

// The window's menu bar. Its active entry is drawn lit whenever there is one, whether the mouse
// is over it or the keyboard reached it (F10, Alt, the arrows): the style alone lights an entry
// only while its menu is open or pressed, and a keyboard player would not see where they are.
class GameMenuBar : public QMenuBar
{
    Q_OBJECT

public:
    explicit GameMenuBar(QWidget *parent = nullptr);

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};
