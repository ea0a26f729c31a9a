/* The texts of the string table and the reading of the flake count. */
#include "settings/settings.h"

// Loads the saver's texts from the module's string table into fixed global buffers and reads the
// flake count from the ini file. LoadSaverStrings has to run before ReadFlakeCount, because the
// file name handed to the profile call is itself one of the loaded texts and is empty until then.
char protectedKeyName[22];
char iniFileName[13];
char sharedSectionName[22];
char passwordKeyName[16];
char mismatchText[255];
char changeCaption[30];
char wrongOldText[255];
char noHelpMemoryText[255];
char helpFileName[13];
char settingsNotSavedText[255];
char passwordNotSavedText[255];

void LoadSaverStrings(void)
{
    // sizeof is taken of the array, so the limit follows the declared size; a longer text is cut
    // to fit, with its terminator.
    LoadString(moduleInstance, IDS_PROTECTED_KEY, protectedKeyName, sizeof protectedKeyName);
    LoadString(moduleInstance, IDS_INI_FILE, iniFileName, sizeof iniFileName);
    LoadString(moduleInstance, IDS_SHARED_SECTION, sharedSectionName, sizeof sharedSectionName);
    LoadString(moduleInstance, IDS_PASSWORD_KEY, passwordKeyName, sizeof passwordKeyName);
    LoadString(moduleInstance, IDS_MISMATCH, mismatchText, sizeof mismatchText);
    LoadString(moduleInstance, IDS_CHANGE_CAPTION, changeCaption, sizeof changeCaption);
    LoadString(moduleInstance, IDS_WRONG_OLD, wrongOldText, sizeof wrongOldText);
    LoadString(moduleInstance, IDS_HELP_FILE, helpFileName, sizeof helpFileName);
    LoadString(moduleInstance, IDS_NO_HELP_MEMORY, noHelpMemoryText, sizeof noHelpMemoryText);
    LoadString(moduleInstance, IDS_SETTINGS_NOT_SAVED, settingsNotSavedText, sizeof settingsNotSavedText);
    LoadString(moduleInstance, IDS_PASSWORD_NOT_SAVED, passwordNotSavedText, sizeof passwordNotSavedText);
}

/* "Max_Snow", held to 1..30; the comparison is unsigned, so a negative value
 * in the file counts as large. */
WORD ReadFlakeCount(void)
{
    // A missing key gives 30; 0 becomes 1, and 45 becomes 30.
    WORD n = (WORD)GetPrivateProfileInt(appName, "Max_Snow", 30, iniFileName);
    if (n == 0) n = 1;
    if (n > 30) n = 30;
    return n;
}
