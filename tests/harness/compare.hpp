#pragma once
// Screens compared cell by cell: the console's model of the screen against what a
// terminal shows, and two terminals against each other.
#include <string>

#include "harness/screen.hpp"

struct ScreenModel;

// Where the model and the terminal differ (text, renditions, colours, double-width
// marks, cursor) over the model's 25 x 80; empty when they agree.
std::string model_differences(const ScreenModel& model, const Screen& screen);

// Where two terminals differ over their first rows x cols (text, renditions, colours,
// double-width marks unless left out, cursor); empty when they agree.
std::string screen_differences(const Screen& a, const Screen& b, int rows = 25, int cols = 80, bool marks = true);

// The bytes with every double-width mark (ESC # 6, ESC # 5) left out.
std::string without_marks(const std::string& bytes);
