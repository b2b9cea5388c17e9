// The vok debugger for VS Code: the adapter is vok itself, run as vok --dap.
'use strict';
const vscode = require('vscode');

function activate(context) {
  context.subscriptions.push(vscode.debug.registerDebugAdapterDescriptorFactory('vok', {
    createDebugAdapterDescriptor(session) {
      // The setting may name vok inside the folder (${workspaceFolder}/../../build/vok).
      const folder = session.workspaceFolder ? session.workspaceFolder.uri.fsPath : '';
      const program = (vscode.workspace.getConfiguration('vok').get('path') || 'vok')
        .replace('${workspaceFolder}', folder);
      return new vscode.DebugAdapterExecutable(program, ['--dap']);
    },
  }));
}

function deactivate() {}

module.exports = { activate, deactivate };
