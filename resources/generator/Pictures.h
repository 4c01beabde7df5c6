#pragma once

class QPainter;
class QString;

// One function per picture of the program, each drawing in the coordinates of
// the plain picture (800 x 600, 400 x 150, 750 x 290).
namespace Pictures {

// The window's band height: the page selector of the editor (64 pixels high)
// sits in it, so it stays dark and free of detail.
constexpr int bandHeight = 72;

// The language of the words drawn into the pictures: German, or English for the window
// in English (those pictures are written below Images/en/).
enum class Language { German, English };
void setLanguage(Language language);
// The words in the language set.
QString words(const char* german, const char* english);

void drawBackground(QPainter& painter);

void drawInstructions(QPainter& painter);
void drawConnecting(QPainter& painter, int frame, int frameCount);
void drawApplying(QPainter& painter, int frame, int frameCount);

void drawUpload(QPainter& painter, int frame, int frameCount);
void drawReboot(QPainter& painter);

} // namespace Pictures
