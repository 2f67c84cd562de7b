// Reads a JUnit file with test-results-parser, as a CI tool would, and prints
// what it made of each test case, one JSON object a line: the name, the status
// (PASS, FAIL or SKIP), the duration in milliseconds and the failure message.
//
//     node read_junit.js FILE
'use strict';
const { parse } = require('test-results-parser');

const result = parse({ type: 'junit', files: [process.argv[2]] });
for (const suite of result.suites) {
  for (const testCase of suite.cases) {
    const { name, status, duration, failure } = testCase;
    process.stdout.write(JSON.stringify({ name, status, duration, failure }) + '\n');
  }
}
