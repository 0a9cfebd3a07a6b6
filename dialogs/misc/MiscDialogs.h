#pragma once

// Puts the font scaling dialog behind the commands' seam.
void InstallMiscDialogs();
