// The run page's pictures: the dial faces, the oil-temperature symbol, the oil-level icons, the
// inclination arrows and the alarm icon. Included by PictureGenerator.cpp inside its namespace,
// after Canvas and TextWriter.
//
// Dial geometry (the gauge control): radius r = 10 x the longer side / 21, centre at the middle
// of the width and (height / 2 + r / 2) down; angles counter-clockwise from the x axis, screen y
// down. A face of 150 x 98 has its centre at (75, 84); one of 250 x 138 at (125, 128).

constexpr Rgb kDialGreen{0, 200, 60};
constexpr Rgb kDialRed{235, 20, 20};
constexpr Rgb kHubBlue{20, 90, 255};
constexpr Rgb kIconYellow{250, 210, 0};
constexpr Rgb kTickWhite{235, 235, 235};
constexpr double kPi = 3.14159265358979323846;

struct DialCentre {
    double x, y;
};

DialCentre DialCentreFor(int width, int height)
{
    const int longer = std::max(width, height);
    const int r = (10 * longer) / 21;
    return {static_cast<double>(width / 2), static_cast<double>(height / 2 + r / 2)};
}

// Angle in degrees (0 to 360, counter-clockwise, y up) of a point seen from the centre.
double AngleOf(DialCentre c, double x, double y)
{
    double a = std::atan2(c.y - y, x - c.x) * 180.0 / kPi;
    if (a < 0)
        a += 360.0;
    return a;
}

// A band between two radii from angle `from` down to angle `to` (from > to).
void ArcBand(Canvas& canvas, DialCentre c, double inner, double outer, double from, double to, Rgb colour)
{
    canvas.Fill(c.x - outer, c.y - outer, c.x + outer, c.y + outer, colour, [=](double x, double y) {
        const double d2 = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
        if (d2 < inner * inner || d2 > outer * outer)
            return false;
        const double a = AngleOf(c, x, y);
        return a <= from && a >= to;
    });
}

void Tick(Canvas& canvas, DialCentre c, double angle, double inner, double outer, double halfWidth, Rgb colour)
{
    const double rad = angle * kPi / 180.0;
    canvas.Stroke(c.x + inner * std::cos(rad), c.y - inner * std::sin(rad), c.x + outer * std::cos(rad),
                  c.y - outer * std::sin(rad), halfWidth, colour);
}

// The small dials: an arc from 150 to 30 degrees; `redFrom` is where the red part begins.
void DrawSmallDial(Canvas& canvas, double redFrom)
{
    const DialCentre c = DialCentreFor(canvas.width, canvas.height);
    ArcBand(canvas, c, 52, 64, 150, redFrom, kDialGreen);
    ArcBand(canvas, c, 52, 64, redFrom, 30, kDialRed);
    for (int k = 0; k <= 6; ++k)
        Tick(canvas, c, 150 - 20.0 * k, 46, 52, 1.0, kTickWhite);
    canvas.Disc(c.x, c.y, 7, kHubBlue);
}

// 154: green arc whose last sixth is red.
void DrawDialFace(Canvas& canvas, TextWriter&) { DrawSmallDial(canvas, 50); }

// 155: green on its left half, red on its right half.
void DrawTurretDialFace(Canvas& canvas, TextWriter&) { DrawSmallDial(canvas, 90); }

// 156: the engine-speed scale, 180 to 0 degrees, a long tick every 500 rpm.
void DrawSpeedDialFace(Canvas& canvas, TextWriter&)
{
    const DialCentre c = DialCentreFor(canvas.width, canvas.height);
    ArcBand(canvas, c, 98, 101, 180, 0, kTickWhite);
    for (int k = 0; k <= 30; ++k) {
        const double angle = 180.0 - 6.0 * k;
        if (k % 5 == 0)
            Tick(canvas, c, angle, 84, 101, 2.0, kTickWhite);
        else
            Tick(canvas, c, angle, 92, 101, 0.8, kTickWhite);
    }
    ArcBand(canvas, c, 102, 107, 36, 0, kDialRed);
    canvas.Disc(c.x, c.y, 9, kHubBlue);
}

// 157: a tank with a thermometer, in red.
void DrawOilTempSymbol(Canvas& canvas, TextWriter&)
{
    canvas.RoundRect(3, 14, 30, 35, 3, kDialRed);
    canvas.RoundRect(6, 17, 27, 32, 2, Rgb{0, 0, 0});
    canvas.Rect(8, 24, 25, 30, kDialRed);
    canvas.Stroke(36, 5, 36, 27, 2.5, kDialRed);
    canvas.Disc(36, 30, 5, kDialRed);
    for (int y = 8; y <= 20; y += 4)
        canvas.Stroke(39, y, 42, y, 0.8, kDialRed);
}

// 159, 160, 161: a fuel-pump symbol.
void DrawOilLevelIcon(Canvas& canvas, Rgb colour)
{
    canvas.RoundRect(4, 6, 26, 40, 3, colour);
    canvas.RoundRect(8, 10, 22, 20, 2, Rgb{0, 0, 0});
    canvas.Rect(2, 38, 28, 42, colour);
    canvas.Stroke(26, 14, 32, 14, 1.6, colour);
    canvas.Stroke(32, 14, 35, 20, 1.6, colour);
    canvas.Stroke(35, 20, 35, 32, 1.6, colour);
    canvas.Stroke(35, 32, 31, 34, 1.6, colour);
    canvas.Stroke(31, 34, 29, 26, 1.6, colour);
}
void DrawOilLevelRed(Canvas& canvas, TextWriter&) { DrawOilLevelIcon(canvas, kDialRed); }
void DrawOilLevelGreen(Canvas& canvas, TextWriter&) { DrawOilLevelIcon(canvas, kDialGreen); }
void DrawOilLevelYellow(Canvas& canvas, TextWriter&) { DrawOilLevelIcon(canvas, kIconYellow); }

// 158: four arrows (up, down, left, right) from the middle, between the inclination values.
void DrawInclinationArrows(Canvas& canvas, TextWriter&)
{
    const double cx = canvas.width / 2.0;
    const double cy = canvas.height / 2.0;
    const Rgb colour = kTickWhite;
    auto head = [&](double tx, double ty, double dx, double dy) {
        // A filled triangle pointing along (dx, dy) with its tip at (tx, ty).
        const double bx = tx - dx * 10, by = ty - dy * 10;
        const double px = -dy * 6, py = dx * 6;
        const double ax = bx + px, ay = by + py, cx2 = bx - px, cy2 = by - py;
        canvas.Fill(std::min({tx, ax, cx2}), std::min({ty, ay, cy2}), std::max({tx, ax, cx2}), std::max({ty, ay, cy2}),
                    colour, [=](double x, double y) {
                        auto side = [](double x1, double y1, double x2, double y2, double x3, double y3) {
                            return (x1 - x3) * (y2 - y3) - (x2 - x3) * (y1 - y3);
                        };
                        const double d1 = side(x, y, tx, ty, ax, ay);
                        const double d2 = side(x, y, ax, ay, cx2, cy2);
                        const double d3 = side(x, y, cx2, cy2, tx, ty);
                        const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
                        const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
                        return !(negative && positive);
                    });
    };
    canvas.Stroke(cx, cy, cx, 10, 1.5, colour);
    canvas.Stroke(cx, cy, cx, canvas.height - 10, 1.5, colour);
    canvas.Stroke(cx, cy, 10, cy, 1.5, colour);
    canvas.Stroke(cx, cy, canvas.width - 10, cy, 1.5, colour);
    head(cx, 1, 0, -1);
    head(cx, canvas.height - 1, 0, 1);
    head(1, cy, -1, 0);
    head(canvas.width - 1, cy, 1, 0);
    canvas.Disc(cx, cy, 4, kDialRed);
}

// 135: a red-edged warning triangle with an exclamation mark.
void DrawAlarmIcon(Canvas& canvas, TextWriter&)
{
    auto triangle = [&](double inset, Rgb colour) {
        const double top = 2 + inset * 1.6, bottom = 33 - inset, left = 1 + inset * 1.7, right = 34 - inset * 1.7;
        const double mid = 17.5;
        canvas.Fill(left, top, right, bottom, colour, [=](double x, double y) {
            if (y < top || y > bottom)
                return false;
            const double half = (y - top) / (bottom - top) * (mid - left);
            return x >= mid - half && x <= mid + half;
        });
    };
    triangle(0, kDialRed);
    triangle(4, kIconYellow);
    canvas.Stroke(17.5, 12, 17.5, 22, 1.8, Rgb{0, 0, 0});
    canvas.Disc(17.5, 26.5, 1.9, Rgb{0, 0, 0});
}
