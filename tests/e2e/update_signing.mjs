// Update packages signed as the release tooling signs them, with a key pair made by the test
// (never a key of the product).
import { createHash, generateKeyPairSync, randomBytes, sign } from 'node:crypto';

/** A minisign key pair, as the signing tool writes its files; `configured` is the updater's form. */
export function makeKey() {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const id = randomBytes(8);
  const raw = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  const publicFile = `untrusted comment: minisign public key\n${Buffer.concat([Buffer.from('Ed'), id, raw]).toString('base64')}\n`;
  return { id, privateKey, configured: Buffer.from(publicFile).toString('base64') };
}

/** The manifest's signature text of `bytes`: the base64 of a hashed ("ED") signature file. */
export function signatureOf(bytes, key) {
  const signature = sign(null, createHash('blake2b512').update(bytes).digest(), key.privateKey);
  const trusted = 'timestamp:1700000000\tfile:tamsu.tar.gz';
  const global = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), key.privateKey);
  const file =
    'untrusted comment: signature from a test key\n' +
    `${Buffer.concat([Buffer.from('ED'), key.id, signature]).toString('base64')}\n` +
    `trusted comment: ${trusted}\n${global.toString('base64')}\n`;
  return Buffer.from(file).toString('base64');
}

/** The update manifest offering `version` from `url`. */
export function manifest(version, url, signature) {
  return JSON.stringify({
    version,
    notes: 'Faster previews',
    pub_date: '2026-12-01T10:00:00Z',
    platforms: { 'linux-x86_64': { url, signature } },
  });
}
