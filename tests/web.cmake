# The web site: its key table here; the pages themselves in headless Chromium (label web).
zib_test(web_keys_test web_keys_test.cpp LIBS zibconsole)
