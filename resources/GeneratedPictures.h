#pragma once
// The program's own pictures, drawn by resources/generator at build time. The program and the
// tests call RegisterGeneratedPictures once before the first window loads a bitmap resource.
void RegisterGeneratedPictures();
// The ids it registers.
extern const unsigned kGeneratedPictureIds[];
extern const int kGeneratedPictureCount;
