// The tool pictures of the toolbox and the tool cursors, drawn by our own
// code as small vector drawings (crisp at any screen scale, one stroke
// style for all of them).
#pragma once

#include <QCursor>
#include <QPixmap>

// The picture of tool 0 to 13 at `size` pixels square (device-independent).
QPixmap ToolPixmap(int tool, int size, const QColor& ink);
// The cursor of a tool in the image window.
QCursor ToolCursor(int tool);
// The program's icon.
QIcon ProgramIcon();
