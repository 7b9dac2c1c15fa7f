// The names drive C: takes: one DOS name each, by the web host's tables
// (page-tables.mjs).
import {kDosBaseMost, kDosDevices, kDosExtensionMost, kDosNameChars} from './page-tables.mjs';

const dosChars = new Set(kDosNameChars);
const devices = new Set(kDosDevices);

// Why a name is not one of drive C:'s (one DOS name: up to eight characters,
// a dot and up to three more, of those DOS allows in names), or '' if it is.
export function dosNameProblem(name) {
  if (typeof name !== 'string' || name === '') return 'an empty name';
  if (name === '.' || name === '..') return 'a folder\'s name';
  if (/[\/\\]/.test(name)) return 'a name with a folder in it';
  const m = /^([^.]*)(?:\.([^.]*))?$/.exec(name);
  if (!m) return 'more than one dot';
  const [, base, ext] = m;
  if (!base || base.length > kDosBaseMost || (ext !== undefined && (ext.length === 0 || ext.length > kDosExtensionMost)))
    return `not a DOS name of up to ${kDosBaseMost} characters, a dot and up to ${kDosExtensionMost}`;
  if (![...base].every((c) => dosChars.has(c)) || (ext && ![...ext].every((c) => dosChars.has(c))))
    return 'a character DOS names do not have';
  if (devices.has(base.replace(/[a-z]/g, (c) => c.toUpperCase()))) return 'the name of a DOS device';
  return '';
}
