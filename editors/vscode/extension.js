// Starts the language server, `zarvex --lsp`, for Zarvex files: the
// editor then shows the checker's findings as you type, the stack effect
// of a word on hover, completion, definitions and references.
'use strict';

const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate(context) {
  const command = vscode.workspace.getConfiguration('zarvex').get('path') || 'zarvex';
  const server = { command, args: ['--lsp'] };
  client = new LanguageClient('zarvex', 'Zarvex', { run: server, debug: server }, {
    documentSelector: [
      { scheme: 'file', language: 'zarvex' },
      { scheme: 'untitled', language: 'zarvex' },
    ],
  });
  context.subscriptions.push(client);
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
