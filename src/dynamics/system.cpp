#include "dynamics/system.hpp"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace helioloop {

namespace {

struct Centre {
  Vect3d pos;
  Vect3d vel;
};

Centre barycentre(const System& system) {
  Vect3d pos{0, 0, 0};
  Vect3d vel{0, 0, 0};
  double total = 0;
  for (const Body& b : system.bodies) {
    pos += b.pos * b.gm;
    vel += b.vel * b.gm;
    total += b.gm;
  }
  if (!(total > 0)) {
    throw std::invalid_argument("the system has no massive body to take a barycentre of");
  }
  return {pos * (1 / total), vel * (1 / total)};
}

System relative_to(const System& system, const Centre& c) {
  System moved = system;
  for (Body& b : moved.bodies) {
    b.pos -= c.pos;
    b.vel -= c.vel;
  }
  return moved;
}

// The bodies of GM other than 0 (a NaN's too), in their order.
std::vector<std::size_t> massive_bodies(const std::vector<Body>& b) {
  std::vector<std::size_t> massive;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (b[i].gm != 0) {
      massive.push_back(i);
    }
  }
  return massive;
}

}  // namespace

System barycentric(const System& system) { return relative_to(system, barycentre(system)); }

System heliocentric(const System& system, std::size_t centre) {
  const Body& c = system.bodies.at(centre);
  return relative_to(system, {c.pos, c.vel});
}

Jacobi to_jacobi(const System& system) {
  const std::size_t n = system.bodies.size();
  if (n == 0 || !(system.bodies[0].gm > 0)) {
    throw std::invalid_argument("Jacobi coordinates need a massive first body");
  }
  Jacobi j{std::vector<Vect3d>(n, {0, 0, 0}), std::vector<Vect3d>(n, {0, 0, 0}), std::vector<double>(n, 0)};
  // The interior barycentre as GM-weighted sums, divided out where needed.
  Vect3d pos_sum = system.bodies[0].pos * system.bodies[0].gm;
  Vect3d vel_sum = system.bodies[0].vel * system.bodies[0].gm;
  double interior = system.bodies[0].gm;
  j.interior_gm[0] = interior;
  for (std::size_t k = 1; k < n; ++k) {
    const Body& b = system.bodies[k];
    j.pos[k] = b.pos - pos_sum * (1 / interior);
    j.vel[k] = b.vel - vel_sum * (1 / interior);
    pos_sum += b.pos * b.gm;
    vel_sum += b.vel * b.gm;
    interior += b.gm;
    j.interior_gm[k] = interior;
  }
  j.pos[0] = pos_sum * (1 / interior);
  j.vel[0] = vel_sum * (1 / interior);
  return j;
}

System from_jacobi(const Jacobi& jacobi, const System& like) {
  System system = like;
  const std::size_t n = system.bodies.size();
  if (jacobi.pos.size() != n || jacobi.vel.size() != n || jacobi.interior_gm.size() != n) {
    throw std::invalid_argument("Jacobi coordinates of another number of bodies");
  }
  // Down from the whole barycentre: that of bodies 0..k−1 is that of 0..k
  // less body k's Jacobi vector times gm_k over the GM of 0..k.
  Vect3d pos = jacobi.pos[0];
  Vect3d vel = jacobi.vel[0];
  for (std::size_t k = n - 1; k >= 1; --k) {
    const double share = system.bodies[k].gm / jacobi.interior_gm[k];
    pos -= jacobi.pos[k] * share;
    vel -= jacobi.vel[k] * share;
    system.bodies[k].pos = pos;
    system.bodies[k].pos += jacobi.pos[k];
    system.bodies[k].vel = vel;
    system.bodies[k].vel += jacobi.vel[k];
  }
  system.bodies[0].pos = pos;
  system.bodies[0].vel = vel;
  return system;
}

namespace {}  // namespace

double energy(const System& system) {
  const std::vector<Body>& b = system.bodies;
  double kinetic = 0;
  for (const Body& body : b) {
    kinetic += (body.gm * body.vel.sumsq()) * 0.5;
  }
  // Over the pairs (i, j), i < j, in that order, but those of two test
  // particles: they do not pull each other, so their pair holds no energy
  // (its term would be ±0, or NaN where the two are at one place). The sum
  // starts at +0, so it is never −0, and leaving out ±0 leaves it as it is.
  double potential = 0;
  const auto add = [&](std::size_t i, std::size_t j) {
    potential += (b[i].gm * b[j].gm) / (b[j].pos - b[i].pos).mag();
  };
  const std::vector<std::size_t> massive = massive_bodies(b);
  std::size_t next = 0;  // the first massive body after i
  for (std::size_t i = 0; i < b.size(); ++i) {
    while (next < massive.size() && massive[next] <= i) {
      ++next;
    }
    if (b[i].gm != 0) {
      for (std::size_t j = i + 1; j < b.size(); ++j) {
        add(i, j);
      }
    } else {
      for (std::size_t k = next; k < massive.size(); ++k) {
        add(i, massive[k]);
      }
    }
  }
  return kinetic - potential;
}

Vect3d angular_momentum(const System& system) {
  Vect3d l{0, 0, 0};
  for (const Body& b : system.bodies) {
    l += b.pos.cross(b.vel) * b.gm;
  }
  return l;
}

std::optional<SystemFault> fault(const System& system) {
  using Kind = SystemFault::Kind;
  const std::vector<Body>& b = system.bodies;
  if (b.empty()) {
    return SystemFault{Kind::no_bodies};
  }
  bool any_massive = false;
  for (const Body& body : b) {
    any_massive = any_massive || body.gm > 0;
  }
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (!std::isfinite(b[i].gm) || !b[i].pos.finite() || !b[i].vel.finite()) {
      return SystemFault{Kind::not_finite, i};
    }
    if (b[i].gm < 0) {
      return SystemFault{Kind::negative_gm, i};
    }
  }
  if (!any_massive) {
    return SystemFault{Kind::no_massive_body};
  }
  // The pairs (i, j), i < j, in that order, but those of two test particles,
  // which may share a place.
  const std::vector<std::size_t> massive = massive_bodies(b);
  std::size_t next = 0;  // the first massive body after i
  for (std::size_t i = 0; i < b.size(); ++i) {
    while (next < massive.size() && massive[next] <= i) {
      ++next;
    }
    if (b[i].gm > 0) {
      for (std::size_t j = i + 1; j < b.size(); ++j) {
        if ((b[j].pos - b[i].pos).zero()) {
          return SystemFault{Kind::same_place, i, j};
        }
      }
    } else {
      for (std::size_t k = next; k < massive.size(); ++k) {
        if ((b[massive[k]].pos - b[i].pos).zero()) {
          return SystemFault{Kind::same_place, i, massive[k]};
        }
      }
    }
  }
  return std::nullopt;
}

std::string describe(const SystemFault& fault, const System& system) {
  using Kind = SystemFault::Kind;
  const auto name = [&](std::size_t i) { return "'" + system.bodies.at(i).name + "'"; };
  switch (fault.kind) {
    case Kind::no_bodies:
      return "the system has no bodies";
    case Kind::no_massive_body:
      return "the system has no massive body";
    case Kind::negative_gm:
      return "body " + name(fault.first) + " has a negative GM";
    case Kind::not_finite:
      return "body " + name(fault.first) + " has a value that is not finite";
    case Kind::same_place:
      break;
  }
  return "bodies " + name(fault.first) + " and " + name(fault.second) + " are at one place";
}

}  // namespace helioloop
