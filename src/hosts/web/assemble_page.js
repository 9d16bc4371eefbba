// Puts the page script, the player's script and its code (WebAssembly,
// deflated, in base64) into the page template: one file that needs nothing
// else.
//
//   node assemble_page.js TEMPLATE PAGE_SCRIPT PLAYER_SCRIPT PLAYER_WASM OUT
"use strict";
const fs = require("fs");
const zlib = require("zlib");

const [template, pageScript, playerScript, playerWasm, out] = process.argv.slice(2);
if (!out) {
  console.error("usage: node assemble_page.js TEMPLATE PAGE_SCRIPT PLAYER_SCRIPT PLAYER_WASM OUT");
  process.exit(2);
}
// Inside a script element only "</script" would end it early; in the
// scripts it can stand only in strings, where "<\/" reads the same.
const inScript = (text) => text.split("</script").join("<\\/script");
const code = zlib.deflateRawSync(fs.readFileSync(playerWasm), { level: 9 }).toString("base64");
const page = fs
  .readFileSync(template, "utf8")
  .split("@PLAYER_CODE@").join(code)
  .split("@PAGE_SCRIPT@").join(inScript(fs.readFileSync(pageScript, "utf8")))
  .split("@PLAYER_SCRIPT@").join(inScript(fs.readFileSync(playerScript, "utf8")));
fs.writeFileSync(out, page);
