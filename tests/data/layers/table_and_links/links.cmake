# What the build would report after a CMakeLists change dropped korvix_viewmodel's link to korvix_layout.
set(LINKS_TARGETS korvix_viewmodel)
set(LINKS_korvix_viewmodel_PUBLIC korvix_model korvix_resources korvix_state)
set(LINKS_korvix_viewmodel_PRIVATE korvix_updater korvix_util)
