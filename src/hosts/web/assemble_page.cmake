# Puts the page script and the player into the page template:
cmake_minimum_required(VERSION 3.25)
#   cmake -DTEMPLATE=... -DPAGE_SCRIPT=... -DPLAYER_SCRIPT=... -DOUT=... -P assemble_page.cmake
file(READ ${TEMPLATE} page)
file(READ ${PAGE_SCRIPT} pageScript)
file(READ ${PLAYER_SCRIPT} playerScript)
# Inside a script element only "</script" would end it early; in the
# scripts it can stand only in strings, where "<\/" reads the same.
string(REPLACE "</script" "<\\/script" pageScript "${pageScript}")
string(REPLACE "</script" "<\\/script" playerScript "${playerScript}")
string(REPLACE "@PAGE_SCRIPT@" "${pageScript}" page "${page}")
string(REPLACE "@PLAYER_SCRIPT@" "${playerScript}" page "${page}")
file(WRITE ${OUT} "${page}")
