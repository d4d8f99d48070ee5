#pragma once
// The menu's widgets: push buttons, check boxes, sliders and one-line text fields,
// drawn with the graphics layer and polled with the mouse and keyboard.

#include <cstdint>
#include <string>

// A push button with a 3D side.
struct Button {
    int16_t left, top, right, bottom; // the front face of the raised button
    std::string caption;              // text on the face
    bool raised;                      // the state last drawn
    int16_t depth;                    // depth of the 3D side in pixels
};

// A 10 x 10 check box with a caption.
struct CheckBox {
    int16_t x, y;        // top-left corner of the box
    std::string caption; // text right of the box
    bool ticked;         // the state last drawn
};

// A horizontal slider with "-" and "+" buttons.
struct Slider {
    int16_t x, y;        // top-left corner of the track
    std::string caption; // text left of the slider
    int16_t maximum;     // largest value; the smallest is 1
    int16_t value;       // the current value
    int16_t width;       // track length; track height and button size are width div 10
    Button minusButton;  // left of the track
    Button plusButton;   // right of the track
    bool active;         // an inactive slider is grey and keeps its value
};

// A one-line text field with a label above it.
struct TextField {
    int16_t x, y;        // top-left corner of the box
    int16_t width;       // box width
    std::string label;   // text above the box
    std::string text;    // the field's text, at most 15 characters when typed
};

// Stores the button's geometry and caption and draws it raised.
void initButton(int x, int y, int width, int height, int depth, const std::string& caption, Button& button);
// Draws the button raised or pressed and stores the state.
void drawButton(bool raised, Button& button);
// True when the left button alone is pressed inside the button; plays the press first.
bool buttonClicked(Button& button);
// Stores the box's place and caption and draws it unticked.
void initCheckBox(int x, int y, const std::string& caption, CheckBox& box);
// Draws the box ticked or not and stores the state.
void drawCheckBox(bool ticked, CheckBox& box);
// True when the left button alone is pressed on the box's hit area; waits 5 ticks first.
bool checkBoxClicked(const CheckBox& box);
// Stores the slider's fields and draws it with setSlider.
void initSlider(int x, int y, int maximum, int value, int width, bool active, const std::string& caption, Slider& slider);
// Sets active, and the value when allowed, and redraws the slider with fresh buttons.
void setSlider(int value, bool active, Slider& slider);
// Stores the field's fields and draws it.
void initTextField(int x, int y, int width, const std::string& label, const std::string& text, TextField& field);
// Draws the field's box, label and text.
void drawTextField(const TextField& field);
// True when the left button alone is pressed inside the box.
bool textFieldClicked(const TextField& field);
// Edits the field's text from the keyboard until Enter.
void editTextField(TextField& field);
