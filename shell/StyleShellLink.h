#pragma once

// Fills what the style dialogs ask of the document registry: the templates
// and open documents to import styles from. Part of the shell's start-up.
void InstallStyleShellServices();
