#pragma once

// The commands' ways to the ZIP archives, the e-mail of documents and the
// favourites.
void InstallSendingServices();
