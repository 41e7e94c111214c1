#pragma once

class AnswerBox;
class Canvas;
class GameLabel;
class QAction;
class QLabel;
class QMainWindow;
class QToolButton;

// The game window's controls by their design names, made from one table of names, places and
// faces. The window takes them over as its own members.
class TavolaControls
{
public:
    // Makes the menu bar of window, with its new-game entry.
    void buildMenu(QMainWindow *window);
    // Makes the canvas as window's central widget and every control on it, in their design state.
    void buildControls(QMainWindow *window);

    Canvas *m_canvas = nullptr;
    GameLabel *lblNum1 = nullptr;
    GameLabel *Label2 = nullptr;
    GameLabel *lblNum2 = nullptr;
    GameLabel *Label4 = nullptr;
    AnswerBox *txtAnswer = nullptr;
    GameLabel *Label11 = nullptr;
    QLabel *Image1 = nullptr;
    GameLabel *lblMessage = nullptr;
    GameLabel *lblconto = nullptr;
    GameLabel *Label6 = nullptr;
    GameLabel *Label1 = nullptr;
    GameLabel *Label3 = nullptr;
    GameLabel *lblScore = nullptr;
    GameLabel *lblScore1 = nullptr;
    GameLabel *lblScore2 = nullptr;
    QToolButton *cmdNext = nullptr;
    QToolButton *cmdExit = nullptr;
    GameLabel *Label14 = nullptr;
    GameLabel *lblnome1 = nullptr;
    GameLabel *Label12 = nullptr;
    GameLabel *lblnome = nullptr;
    GameLabel *Label13 = nullptr;
    GameLabel *lblpunti = nullptr;
    QAction *Next = nullptr;
};
