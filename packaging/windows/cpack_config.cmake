# Read by CPack as it makes the zip. Stripping a PE file stamps it with the
# current second (or SOURCE_DATE_EPOCH): one stamp for the whole zip, so the
# copies in simulator/ are the same bytes as the programs at the top.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP now "%s" UTC)
  set(ENV{SOURCE_DATE_EPOCH} ${now})
endif()
