#pragma once

// The start-up of the language tools: installs what the layers below ask of
// the spell checker. Called once after the file formats' start-up.
void InstallLanguage();
