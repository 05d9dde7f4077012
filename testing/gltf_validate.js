// Validates binary glTF files with the validator package found through
// NODE_PATH; prints every error and exits 1 when any file has one.
const fs = require('fs');
const validator = require('gltf-validator');

(async () => {
  let failed = false;
  for (const file of process.argv.slice(2)) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
      maxIssues: 100,
      externalResourceFunction: () => Promise.reject(new Error('external resources are not used')),
    });
    const errors = report.issues.messages.filter((m) => m.severity === 0);
    for (const e of errors) console.log(`${file}: ${e.code} ${e.pointer || ''} ${e.message}`);
    if (errors.length > 0) failed = true;
  }
  process.exit(failed ? 1 : 0);
})().catch((e) => {
  console.log(String(e));
  process.exit(2);
});
