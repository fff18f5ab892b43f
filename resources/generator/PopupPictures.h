// The pop-ups' pictures: the inclinometer warning (164) and the forced-function pop-up's own
// background (165), both 640 x 420. Included by PictureGenerator.cpp inside its namespace,
// after Canvas and TextWriter.

constexpr Rgb kWarningRed{255, 0, 0};
constexpr Rgb kFrameWhite{255, 255, 255};

// A white frame three pixels wide along the picture's edge, black inside.
void DrawPopupFrame(Canvas& c)
{
    c.Rect(0, 0, c.width, c.height, Rgb{0, 0, 0});
    c.Rect(0, 0, c.width, 3, kFrameWhite);
    c.Rect(0, c.height - 3, c.width, c.height, kFrameWhite);
    c.Rect(0, 0, 3, c.height, kFrameWhite);
    c.Rect(c.width - 3, 0, c.width, c.height, kFrameWhite);
}

// A warning triangle with an exclamation mark, its apex at (cx, top).
void DrawWarningTriangle(Canvas& c, double cx, double top, double size)
{
    const double h = size * 0.866;
    const double left = cx - size / 2, right = cx + size / 2, bottom = top + h;
    c.Fill(left, top, right, bottom, kWarningRed, [=](double x, double y) {
        if (y < top || y > bottom)
            return false;
        const double half = (y - top) / h * size / 2;
        return x >= cx - half && x <= cx + half;
    });
    const double inset = size * 0.12;
    c.Fill(left, top, right, bottom, Rgb{0, 0, 0}, [=](double x, double y) {
        const double t = top + inset * 2;
        const double b = bottom - inset;
        if (y < t || y > b)
            return false;
        const double half = (y - t) / (b - t) * (size / 2 - inset * 1.4);
        return x >= cx - half && x <= cx + half;
    });
    c.Stroke(cx, top + h * 0.38, cx, top + h * 0.68, size * 0.05, kWarningRed);
    c.Disc(cx, top + h * 0.8, size * 0.05, kWarningRed);
}

// 164: level gauge fault alarm; the inclination can no longer be measured, going on may
// overturn the machine, choose with care; [F1] ignore the alarm and go on working, [F2]
// retract the boom and call the service engineer.
void DrawInclinometerWarning(Canvas& c, TextWriter& text)
{
    DrawPopupFrame(c);
    text.DrawCentred(c, 320, 52, U"水平仪故障报警", 40, true, kWarningRed);
    c.Rect(40, 68, 600, 71, kWarningRed);
    DrawWarningTriangle(c, 92, 92, 96);
    text.Draw(c, 160, 118, U"警告：水平仪已失效，", 30, true, kWarningRed);
    text.Draw(c, 160, 158, U"无法检测整车倾斜角度，", 30, true, kWarningRed);
    text.Draw(c, 160, 198, U"继续作业可能导致整车倾翻，", 30, true, kWarningRed);
    text.Draw(c, 160, 238, U"请谨慎选择！", 30, true, kWarningRed);
    c.Rect(40, 262, 600, 264, kWarningRed);
    text.Draw(c, 60, 316, U"[F1] 忽略报警，继续作业", 32, true, kWarningRed);
    text.Draw(c, 60, 376, U"[F2] 收回臂架，联系服务工程师", 32, true, kWarningRed);
}

// 165: black inside a white frame; the pop-up's labels carry all its texts.
void DrawSwitchPopupBack(Canvas& c, TextWriter&) { DrawPopupFrame(c); }
