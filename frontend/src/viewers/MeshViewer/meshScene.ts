// The studio scene a 3D model is shown in: reading the file, lighting, framing, and the check that
// the model draws anything at all.
import * as THREE from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import { RoomEnvironment } from 'three/examples/jsm/environments/RoomEnvironment.js';

const FIELD_OF_VIEW = 45;
/** A pixel this close to the clear colour was left untouched by the model. */
const MAGENTA = { red: 250, green: 5, blue: 250 };
const DRAWN_SHARE = 0.0008;

export class UnsupportedFormat extends Error {
  constructor(readonly extension: string) {
    super(`Unsupported 3D format: .${extension}`);
  }
}

const bufferOf = (bytes: Uint8Array) =>
  bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;

/** The file's model; each loader is fetched only when a file of its kind is first shown. */
export async function readModel(extension: string, bytes: Uint8Array): Promise<THREE.Object3D> {
  switch (extension) {
    case 'stl': {
      const { STLLoader } = await import('three/examples/jsm/loaders/STLLoader.js');
      const geometry = new STLLoader().parse(bufferOf(bytes));
      geometry.computeVertexNormals();
      return new THREE.Mesh(geometry);
    }
    case 'ply': {
      const { PLYLoader } = await import('three/examples/jsm/loaders/PLYLoader.js');
      const geometry = new PLYLoader().parse(bufferOf(bytes));
      if (!geometry.getAttribute('normal')) geometry.computeVertexNormals();
      return new THREE.Mesh(geometry);
    }
    case 'obj': {
      const { OBJLoader } = await import('three/examples/jsm/loaders/OBJLoader.js');
      return new OBJLoader().parse(new TextDecoder().decode(bytes));
    }
    case 'gltf':
    case 'glb': {
      const { GLTFLoader } = await import('three/examples/jsm/loaders/GLTFLoader.js');
      // A model's outside files would be fetched from wherever it points: refuse to fetch them.
      const manager = new THREE.LoadingManager();
      manager.setURLModifier((url) => (/^(data|blob):/i.test(url) ? url : 'blob:null/external'));
      const gltf = await new GLTFLoader(manager).parseAsync(bufferOf(bytes), '');
      return gltf.scene;
    }
    default:
      throw new UnsupportedFormat(extension);
  }
}

function gradientBackground(): THREE.Texture {
  const canvas = document.createElement('canvas');
  canvas.width = 2;
  canvas.height = 256;
  const context = canvas.getContext('2d')!;
  const gradient = context.createLinearGradient(0, 0, 0, canvas.height);
  gradient.addColorStop(0, '#f3ede4');
  gradient.addColorStop(1, '#d8cdbe');
  context.fillStyle = gradient;
  context.fillRect(0, 0, canvas.width, canvas.height);
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  return texture;
}

function studioRenderer(width: number, height: number): THREE.WebGLRenderer {
  const renderer = new THREE.WebGLRenderer({ antialias: true, alpha: false });
  renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
  renderer.setSize(width, height);
  renderer.shadowMap.enabled = true;
  renderer.shadowMap.type = THREE.PCFSoftShadowMap;
  renderer.toneMapping = THREE.ACESFilmicToneMapping;
  renderer.toneMappingExposure = 1.05;
  return renderer;
}

/** Sky, key and fill lights; the key light casts the shadows. */
function addStudioLights(scene: THREE.Scene): THREE.DirectionalLight {
  scene.add(new THREE.HemisphereLight(0xffffff, 0xd9cbb8, 1.15));
  const key = new THREE.DirectionalLight(0xfff4ea, 2.1);
  key.position.set(4, 8, 6);
  key.castShadow = true;
  key.shadow.mapSize.set(2048, 2048);
  key.shadow.bias = -0.0005;
  scene.add(key);
  const fill = new THREE.DirectionalLight(0xdfe6ff, 0.5);
  fill.position.set(-6, 3, -4);
  scene.add(fill);
  return key;
}

interface StagedMesh {
  mesh: THREE.Mesh;
  material: THREE.Material | THREE.Material[];
}

/** Readies each mesh of the model to be lit from both sides, and counts its triangles. */
function prepareMeshes(
  model: THREE.Object3D,
  shaded: THREE.Material,
  replaceMaterials: boolean,
): { meshes: StagedMesh[]; triangles: number } {
  const meshes: StagedMesh[] = [];
  let triangles = 0;
  model.traverse((object) => {
    if (!(object instanceof THREE.Mesh)) return;
    const mesh = object as THREE.Mesh;
    mesh.castShadow = true;
    mesh.receiveShadow = true;
    const geometry = mesh.geometry;
    if (!geometry.getAttribute('normal')) geometry.computeVertexNormals();
    if (!mesh.material || replaceMaterials) mesh.material = shaded;
    const materials = Array.isArray(mesh.material) ? mesh.material : [mesh.material];
    for (const material of materials) material.side = THREE.DoubleSide;
    meshes.push({ mesh, material: mesh.material });
    const index = geometry.getIndex();
    triangles += Math.floor(
      (index ? index.count : (geometry.getAttribute('position')?.count ?? 0)) / 3,
    );
  });
  return { meshes, triangles };
}

/** Draws the scene once over magenta, off screen, and tells whether the model covered almost none of it. */
function drawsNothing(
  renderer: THREE.WebGLRenderer,
  scene: THREE.Scene,
  camera: THREE.Camera,
  background: THREE.Texture,
): boolean {
  const size = renderer.getDrawingBufferSize(new THREE.Vector2());
  const target = new THREE.WebGLRenderTarget(size.x, size.y);
  scene.background = null;
  const clear = renderer.getClearColor(new THREE.Color());
  const alpha = renderer.getClearAlpha();
  renderer.setRenderTarget(target);
  renderer.setClearColor(0xff00ff, 1);
  renderer.clear();
  renderer.render(scene, camera);
  const pixels = new Uint8Array(size.x * size.y * 4);
  renderer.readRenderTargetPixels(target, 0, 0, size.x, size.y, pixels);
  renderer.setRenderTarget(null);
  renderer.setClearColor(clear, alpha);
  scene.background = background;
  target.dispose();
  let drawn = 0;
  for (let i = 0; i < pixels.length; i += 4) {
    const magenta =
      pixels[i]! > MAGENTA.red && pixels[i + 1]! < MAGENTA.green && pixels[i + 2]! > MAGENTA.blue;
    if (!magenta) drawn += 1;
  }
  return drawn < size.x * size.y * DRAWN_SHARE;
}

export interface ModelStage {
  triangles: number;
  setWireframe(on: boolean): void;
  resetView(): void;
  /** True when the model drew no visible pixels. */
  drawsNothing(): boolean;
  start(): void;
  resize(width: number, height: number): void;
  dispose(): void;
}

/** Sets the model on a lit stage drawn into the area. */
export function stageModel(
  area: HTMLElement,
  model: THREE.Object3D,
  replaceMaterials: boolean,
  wireframe: boolean,
): ModelStage {
  const width = Math.max(area.clientWidth, 1);
  const height = Math.max(area.clientHeight, 1);
  const renderer = studioRenderer(width, height);
  area.appendChild(renderer.domElement);

  const scene = new THREE.Scene();
  const background = gradientBackground();
  scene.background = background;
  const pmrem = new THREE.PMREMGenerator(renderer);
  const room = new RoomEnvironment();
  const environment = pmrem.fromScene(room, 0.04).texture;
  scene.environment = environment;
  room.dispose?.();

  const key = addStudioLights(scene);

  const shaded = new THREE.MeshStandardMaterial({
    color: 0xd8cfc4,
    metalness: 0.05,
    roughness: 0.68,
    side: THREE.DoubleSide,
  });
  const wire = new THREE.MeshBasicMaterial({ color: 0x6b6155, wireframe: true });
  const { meshes, triangles } = prepareMeshes(model, shaded, replaceMaterials);
  const setWireframe = (on: boolean) => {
    for (const { mesh, material } of meshes) mesh.material = on ? wire : material;
  };
  if (wireframe) setWireframe(true);

  const group = new THREE.Group();
  group.add(model);
  scene.add(group);
  const box = new THREE.Box3().setFromObject(group);
  const sphere = box.isEmpty() ? new THREE.Sphere() : box.getBoundingSphere(new THREE.Sphere());
  group.position.sub(sphere.center);
  const radius = sphere.radius || 1;
  const lowest = box.isEmpty() ? 0 : box.min.y - sphere.center.y;

  const groundMaterial = new THREE.ShadowMaterial({ opacity: 0.16 });
  const ground = new THREE.Mesh(new THREE.PlaneGeometry(40 * radius, 40 * radius), groundMaterial);
  ground.rotation.x = -Math.PI / 2;
  ground.position.y = lowest - 0.01 * radius;
  ground.receiveShadow = true;
  scene.add(ground);

  const camera = new THREE.PerspectiveCamera(
    FIELD_OF_VIEW,
    width / height,
    radius / 100,
    radius * 100,
  );
  const shadowCamera = key.shadow.camera;
  Object.assign(shadowCamera, {
    left: -2 * radius,
    right: 2 * radius,
    top: 2 * radius,
    bottom: -2 * radius,
    near: radius / 10,
    far: radius * 40,
  });
  shadowCamera.updateProjectionMatrix();
  const controls = new OrbitControls(camera, renderer.domElement);
  controls.enableDamping = true;
  controls.dampingFactor = 0.08;
  const resetView = () => {
    const distance = (radius / Math.sin(THREE.MathUtils.degToRad(FIELD_OF_VIEW / 2))) * 1.3;
    camera.position.copy(new THREE.Vector3(1, 0.7, 1).normalize().multiplyScalar(distance));
    camera.lookAt(0, 0, 0);
    controls.target.set(0, 0, 0);
    controls.update();
  };
  resetView();

  let running = false;
  const loop = () => {
    controls.update();
    renderer.render(scene, camera);
  };
  return {
    triangles,
    setWireframe,
    resetView,
    drawsNothing: () => drawsNothing(renderer, scene, camera, background),
    start() {
      running = true;
      renderer.setAnimationLoop(loop);
    },
    resize(nextWidth, nextHeight) {
      if (nextWidth < 1 || nextHeight < 1) return;
      camera.aspect = nextWidth / nextHeight;
      camera.updateProjectionMatrix();
      renderer.setSize(nextWidth, nextHeight);
      if (!running) renderer.render(scene, camera);
    },
    dispose() {
      renderer.setAnimationLoop(null);
      controls.dispose();
      const materials = new Set<THREE.Material>([shaded, wire, groundMaterial]);
      scene.traverse((object) => {
        if (!(object instanceof THREE.Mesh)) return;
        (object as THREE.Mesh).geometry.dispose();
        const mesh = object as THREE.Mesh;
        const own = Array.isArray(mesh.material) ? mesh.material : [mesh.material];
        for (const material of own) materials.add(material);
      });
      for (const { material } of meshes)
        for (const each of Array.isArray(material) ? material : [material]) materials.add(each);
      for (const material of materials) {
        for (const value of Object.values(material))
          if (value instanceof THREE.Texture) value.dispose();
        material.dispose();
      }
      environment.dispose();
      pmrem.dispose();
      background.dispose();
      renderer.dispose();
      renderer.forceContextLoss();
      renderer.domElement.remove();
    },
  };
}
