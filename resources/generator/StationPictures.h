// The test stations' link pictures, 34 x 36: two plugs joined (162, green: connected to the
// test server) and two plugs apart with a gap (163, red: no connection). Included by
// PictureGenerator.cpp inside its namespace, after the canvas and the colours.

void DrawLinkPlugs(Canvas& canvas, Rgb colour, bool joined)
{
    const double gap = joined ? 0 : 6;
    // Left plug with its cable, right socket with its cable.
    canvas.Stroke(1, 18, 8, 18, 2.0, colour);
    canvas.RoundRect(8, 10, 15 - gap / 2, 26, 2, colour);
    canvas.Stroke(15 - gap / 2, 14, 19 - gap / 2, 14, 1.6, colour);
    canvas.Stroke(15 - gap / 2, 22, 19 - gap / 2, 22, 1.6, colour);
    canvas.RoundRect(19 + gap / 2, 10, 26, 26, 2, colour);
    canvas.Stroke(26, 18, 33, 18, 2.0, colour);
    if (!joined) {
        canvas.Stroke(14, 30, 20, 34, 1.6, colour);
        canvas.Stroke(14, 2, 20, 6, 1.6, colour);
    }
}
void DrawLinkConnected(Canvas& canvas, TextWriter&) { DrawLinkPlugs(canvas, kDialGreen, true); }
void DrawLinkBroken(Canvas& canvas, TextWriter&) { DrawLinkPlugs(canvas, kDialRed, false); }
