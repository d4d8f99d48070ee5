// Push buttons, check boxes, sliders and text fields, drawn straight onto the active page
// and polled: each hit test reads the mouse itself.

#include "frontend/widgets.h"

#include <cmath>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/timer.h"
#include "geometry/transform.h"

namespace {

constexpr uint8_t keyEnter = 13;
constexpr uint8_t keyBackspace = 8;
constexpr std::size_t maxTypedLength = 15;
const char* const editPrompt = "Press Enter when done typing your name";

// The caption's top-left corner on the raised face.
void captionCorner(const Button& button, int& cx, int& cy) {
    const int tw = textPixelWidth(button.caption);
    const int th = textPixelHeight(button.caption);
    // For a button from 60 to 120 and a caption 32 pixels wide, this gives 30 + 60 - 16 = 74.
    cx = (button.right - button.left) / 2 + button.left - tw / 2;
    cy = (button.bottom - button.top) / 2 + button.top - th / 2;
}

bool leftButtonAlone(const MouseState& mouse) {
    // The whole button mask must equal 1, so a second button held at the same time rejects the
    // click.
    return mouse.buttons == 1;
}

// Right end of a slider's filled part: x + width - width / (maximum / value), rounded.
// Degenerate values (possible only on an inactive slider) are kept within 16 bits.
int16_t filledEnd(const Slider& slider) {
    const double w = slider.width;
    // With x 130, width 100 and maximum 100, value 50 ends at 180, value 1 at 229 and value 100 at
    // 130, an empty bar.
    const double e = slider.x + w - w / (static_cast<double>(slider.maximum) / slider.value);
    // A maximum and value both zero divide 0 by 0; the bar is then drawn full, since NaN has no
    // usable conversion to an integer.
    if (std::isnan(e)) return static_cast<int16_t>(slider.x + slider.width);
    const double r = roundHalfEven(e);
    if (r < -32768.0) return -32768;
    if (r > 32767.0) return 32767;
    return static_cast<int16_t>(r);
}

// Draws or erases the text cursor after the field's text.
void drawCursor(const TextField& field, int colour) {
    const int h = textPixelHeight(field.label);
    // The offset of 4 matches where drawTextField starts the text, so the two must change
    // together.
    const int k = field.x + 4 + textPixelWidth(field.text);
    setDrawColor(colour);
    drawLine(k, field.y + 2, k, field.y + h + 2);
}

// Waits one tick twice, each time only while no key is waiting.
void blinkPause() {
    for (int i = 0; i < 2; ++i) {
        // A waiting key skips the pause, so typing is not held up by the blinking.
        if (!keyWaiting()) waitTicks(1);
    }
}

bool acceptedCharacter(uint8_t c) {
    return (c >= 'a' && c <= 'y') || c == ' ';
}

} // namespace

void initButton(int x, int y, int width, int height, int depth, const std::string& caption, Button& button) {
    button.left = static_cast<int16_t>(x);
    button.top = static_cast<int16_t>(y);
    button.right = static_cast<int16_t>(x + width);
    button.bottom = static_cast<int16_t>(y + height);
    button.depth = static_cast<int16_t>(depth);
    button.caption = caption;
    drawButton(true, button);
}

void drawButton(bool raised, Button& button) {
    hideMouse();
    // The pressed face is shifted right and up by the depth: a face at 60, 310 with depth 5 is
    // drawn pressed at 65, 305. Each state first blackens the other one's image, including its
    // caption.
    const int d = button.depth;
    int cx = 0, cy = 0;
    setTextAlignment(0, 2);
    captionCorner(button, cx, cy);
    if (raised) {
        // Erase the pressed image, then draw the face with its 3D side.
        setDrawColor(colourBlack);
        setSolidFill(colourBlack);
        drawBox3D(button.left + d, button.top - d, button.right + d, button.bottom - d, 0, true);
        drawText(cx + d, cy - d, button.caption);
        setDrawColor(colourLightGrey);
        setSolidFill(colourDarkGrey);
        drawBox3D(button.left, button.top, button.right, button.bottom, d, true);
        setDrawColor(colourBlue);
        drawText(cx, cy, button.caption);
    } else {
        // Erase the raised image, then draw the face where the raised button's back was.
        setDrawColor(colourBlack);
        setSolidFill(colourBlack);
        drawBox3D(button.left, button.top, button.right, button.bottom, d, true);
        drawText(cx, cy, button.caption);
        setDrawColor(colourLightGrey);
        setSolidFill(colourDarkGrey);
        drawBox3D(button.left + d, button.top - d, button.right + d, button.bottom - d, 0, true);
        setDrawColor(colourBlue);
        drawText(cx + d, cy - d, button.caption);
    }
    button.raised = raised;
    showMouse();
}

bool buttonClicked(Button& button) {
    const MouseState m = readMouse();
    // The edges themselves do not count. The test looks at the button's present state and not at a
    // new press, so holding it down clicks again at later polls, which keeps a slider stepping.
    if (button.left < m.x && m.x < button.right && button.top < m.y && m.y < button.bottom &&
        leftButtonAlone(m)) {
        drawButton(false, button);
        waitTicks(3);
        drawButton(true, button);
        waitTicks(1);
        return true;
    }
    return false;
}

void initCheckBox(int x, int y, const std::string& caption, CheckBox& box) {
    box.x = static_cast<int16_t>(x);
    box.y = static_cast<int16_t>(y);
    box.caption = caption;
    // drawCheckBox compares the new state with this field, so it must be set before the first
    // drawing.
    box.ticked = false;
    drawCheckBox(false, box);
}

void drawCheckBox(bool ticked, CheckBox& box) {
    hideMouse();
    const int x = box.x, y = box.y;
    // A change blackens the old cross first, which is what removes it when the box is unticked.
    if (ticked != box.ticked) {
        setDrawColor(colourBlack);
        drawLine(x + 2, y + 2, x + 8, y + 8);
        drawLine(x + 8, y + 2, x + 2, y + 8);
    }
    if (ticked) {
        setDrawColor(colourGreen);
        drawLine(x + 2, y + 2, x + 8, y + 8);
        drawLine(x + 8, y + 2, x + 2, y + 8);
    }
    box.ticked = ticked;
    setDrawColor(colourGreen);
    drawRectangle(x, y, x + 10, y + 10);
    setTextAlignment(0, 1);
    drawText(x + 20, y + 5, box.caption);
    showMouse();
}

bool checkBoxClicked(const CheckBox& box) {
    const MouseState m = readMouse();
    if (box.x < m.x && m.x < box.x + textPixelWidth(box.caption) && box.y < m.y && m.y < box.y + 10 &&
        leftButtonAlone(m)) {
        // The pause gives the user time to let go; a button held longer toggles the box again.
        waitTicks(5);
        return true;
    }
    return false;
}

void initSlider(int x, int y, int maximum, int value, int width, bool active, const std::string& caption,
                Slider& slider) {
    slider.x = static_cast<int16_t>(x);
    slider.y = static_cast<int16_t>(y);
    slider.maximum = static_cast<int16_t>(maximum);
    // Stored here because setSlider keeps a value only for an active slider, and one that starts
    // inactive would be drawn from an unset field.
    slider.value = static_cast<int16_t>(value);
    slider.width = static_cast<int16_t>(width);
    slider.active = active;
    slider.caption = caption;
    setSlider(value, active, slider);
}

void setSlider(int value, bool active, Slider& slider) {
    hideMouse();
    slider.active = active;
    // The step buttons rely on this refusal: at value 1 a "+" asks for 0, and both value and
    // picture stay. The pointer hidden above must be shown again before leaving.
    if (active && (value < 1 || value > slider.maximum)) {
        showMouse();
        return;
    }
    if (active) slider.value = static_cast<int16_t>(value);

    const int x = slider.x, y = slider.y, w = slider.width;
    // The bar's height is a tenth of its width and also the side of the square step buttons: 10
    // for a width of 100, 24 for 240.
    const int h = w / 10;
    setTextAlignment(0, 0);
    setDrawColor(active ? colourRed : colourLightGrey);
    drawText(x - h - 4, y - 2, slider.caption);
    // The whole bar is blackened first, or a shorter filled part would leave the end of the longer
    // one visible.
    setSolidFill(colourBlack);
    fillBar(x, y, x + w, y + h);
    setDrawColor(colourWhite);
    setSolidFill(active ? colourRed : colourDarkGrey);
    fillBar(x, y, filledEnd(slider), y + h);
    drawRectangle(x, y, x + w, y + h);
    // Setting the buttons up again on each redraw repaints them and renews their hit areas. For x
    // 130 and width 100, "-" spans 116 to 126 and "+" 233 to 243.
    initButton(x - h - 4, y, h, h, 1, "-", slider.minusButton);
    initButton(x + w + 3, y, h, h, 1, "+", slider.plusButton);
    showMouse();
}

void initTextField(int x, int y, int width, const std::string& label, const std::string& text, TextField& field) {
    field.x = static_cast<int16_t>(x);
    field.y = static_cast<int16_t>(y);
    field.width = static_cast<int16_t>(width);
    field.label = label;
    field.text = text;
    drawTextField(field);
}

void drawTextField(const TextField& field) {
    const int x = field.x, y = field.y;
    const int h = textPixelHeight(field.label);
    setDrawColor(colourBlue);
    setSolidFill(colourLightBlue);
    // This fill wipes the previous text, which lets a shortened name be redrawn. Its height of h +
    // 5 is repeated in textFieldClicked.
    fillBar(x, y, x + field.width, y + h + 5);
    drawRectangle(x, y, x + field.width, y + h + 5);
    setTextAlignment(0, 0);
    drawText(x, y - 4, field.label);
    setTextAlignment(0, 1);
    setDrawColor(colourCyan);
    drawText(x + 4, y + h, field.text);
}

bool textFieldClicked(const TextField& field) {
    const MouseState m = readMouse();
    const int h = textPixelHeight(field.label);
    return field.x < m.x && m.x < field.x + field.width && field.y < m.y && m.y < field.y + h + 5 &&
           leftButtonAlone(m);
}

void editTextField(TextField& field) {
    hideMouse();
    setDrawColor(colourYellow);
    setTextAlignment(0, 2);
    drawText(130, 245, editPrompt);

    uint8_t c = 0;
    do {
        if (keyWaiting()) {
            c = nextKey();
            // Once the text has 15 characters, further ones are read and dropped.
            if (acceptedCharacter(c) && field.text.size() < maxTypedLength) {
                // The cursor's place follows from the text's width, so it is painted over at the
                // old end before the text grows.
                drawCursor(field, 9);
                field.text.push_back(static_cast<char>(c));
                drawTextField(field);
            } else if (c == keyBackspace) {
                // Backspace on an empty field leaves it empty, as pop_back needs at least one
                // character.
                if (!field.text.empty()) field.text.pop_back();
                drawTextField(field);
            }
        }
        drawCursor(field, 9);
        blinkPause();
        drawCursor(field, 4);
        blinkPause();
    } while (c != keyEnter);

    // The prompt is removed by drawing it again in black, so position and alignment must match the
    // first drawing.
    setDrawColor(colourBlack);
    setTextAlignment(0, 2);
    drawText(130, 245, editPrompt);
    // The loop ends with the cursor drawn in colour 4, so it is painted over once more after
    // Enter.
    drawCursor(field, 9);
    showMouse();
}
