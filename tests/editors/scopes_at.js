// Writes the TextMate scopes at chosen places of a UTF-8 text, as VS Code's engine
// (vscode-textmate with vscode-oniguruma) tokenizes it with a grammar:
//
//     node scopes_at.js GRAMMAR.json TEXT CASES
//
// Each line of CASES is a case: an offset in characters, a blank, and a text to look
// for; the first line of TEXT that holds it is used, and the place is the offset from
// its start. One line a case goes to standard output: the scopes there, outermost
// first, separated by blanks, or "not found".
'use strict';
const fs = require('fs');
const oniguruma = require('vscode-oniguruma');
const textmate = require('vscode-textmate');

async function main() {
  const [grammarFile, textFile, casesFile] = process.argv.slice(2);
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async () => textmate.parseRawGrammar(fs.readFileSync(grammarFile, 'utf8'), grammarFile),
  });
  const grammar = await registry.loadGrammar('source.quillkit');
  const lines = fs.readFileSync(textFile, 'utf8').split(/\r?\n/);
  const tokens = [];
  let state = textmate.INITIAL;
  for (const line of lines) {
    const result = grammar.tokenizeLine(line, state);
    tokens.push(result.tokens);
    state = result.ruleStack;
  }
  const out = [];
  for (const c of fs.readFileSync(casesFile, 'utf8').split('\n').filter((l) => l !== '')) {
    const [, offset, needle] = c.match(/^(\d+) (.*)$/);
    const row = lines.findIndex((line) => line.includes(needle));
    if (row < 0) {
      out.push('not found');
      continue;
    }
    const at = lines[row].indexOf(needle) + Number(offset);
    const token = tokens[row].find((t) => t.startIndex <= at && at < t.endIndex);
    out.push(token ? token.scopes.join(' ') : 'not found');
  }
  process.stdout.write(out.join('\n') + '\n');
}

main().catch((error) => {
  process.stderr.write(String(error && error.stack ? error.stack : error) + '\n');
  process.exit(1);
});
