#pragma once

// Qt's own windows (message boxes, the file dialog) in Chinese like the rest of the program,
// whatever language the desktop speaks: Qt's translation, the few texts it lacks, and Chinese
// dates and numbers. Call once the application object exists.
namespace QtChineseTexts {

void install();

} // namespace QtChineseTexts
